#include "mysql/mysql_error.hpp"

#include <errmsg.h>

#include <cctype>
#include <cstring>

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

std::string systemReason(int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty()) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

}  // namespace tabulon
