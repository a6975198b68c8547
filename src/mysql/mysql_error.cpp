/*
 * Builds Error values from the client library's error state, keeping a client error's message as
 * it stands and putting the number and any SQL state before a server's message, and renders errno
 * values as lowercase system reasons.
 */
#include "mysql/mysql_error.hpp"

#include <errmsg.h>

#include <cstring>

#include "text/system_reason.hpp"

namespace tabulon {

bool isClientError(unsigned int number) {
  return (number >= CR_MIN_ERROR && number <= CR_MAX_ERROR) ||
         (number >= CER_MIN_ERROR && number <= CER_MAX_ERROR);
}

Error formatMysqlError(unsigned int number, std::string_view sqlstate, std::string_view message) {
  if (isClientError(number)) return Error{std::string(message)};
  std::string text = "Error " + std::to_string(number);
  if (!sqlstate.empty()) {
    text += " (";
    text += sqlstate;
    text += ")";
  }
  text += ": ";
  text += message;
  return Error{std::move(text)};
}

std::string systemReason(int errnum) { return lowerFirstLetter(std::strerror(errnum)); }

}  // namespace tabulon
