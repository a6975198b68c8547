#include "mysql/mysql_error.hpp"

#include <string>

namespace tabulon {

bool isClientError(unsigned int number) {
  return (number >= 2000 && number <= 2999) || (number >= 5000 && number <= 5999);
}

Error formatMysqlError(unsigned int number, std::string_view sqlstate, std::string_view message) {
  if (isClientError(number)) return Error{std::string(message)};
  std::string text = "Error " + std::to_string(number);
  // The library reports "00000" or "HY000" when the server sent no state.
  if (!sqlstate.empty() && sqlstate != "00000") {
    text += " (";
    text += sqlstate;
    text += ")";
  }
  text += ": ";
  text += message;
  return Error{std::move(text)};
}

Error connectionError(MYSQL* m) {
  return formatMysqlError(mysql_errno(m), mysql_sqlstate(m), mysql_error(m));
}

}  // namespace tabulon
