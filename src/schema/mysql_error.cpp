#include "schema/mysql_error.hpp"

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

Error statementError(MYSQL_STMT* stmt) {
  // A connection lost while rows are fetched is recorded on the connection
  // only; the statement then reports error 0 without a message.
  if (mysql_stmt_errno(stmt) == 0 && stmt->mysql != nullptr && mysql_errno(stmt->mysql) != 0) {
    return connectionError(stmt->mysql);
  }
  return formatMysqlError(mysql_stmt_errno(stmt), mysql_stmt_sqlstate(stmt),
                          mysql_stmt_error(stmt));
}

}  // namespace tabulon
