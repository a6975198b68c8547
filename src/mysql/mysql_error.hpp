// Turns the MySQL client library's error state into an Error.
#ifndef TABULON_MYSQL_MYSQL_ERROR_HPP_
#define TABULON_MYSQL_MYSQL_ERROR_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// What a query or write on a connection that is already broken fails with.
inline constexpr std::string_view kBadConnection = "bad connection";

// True for errors raised by the client library itself rather than sent by
// the server (2000-2999 and 5000-5999).
bool isClientError(unsigned int number);

// "Error %d (%s): %s" for a server error, "Error %d: %s" when `sqlstate` is
// empty (the server sent none), and the library's message alone for client
// errors.
Error formatMysqlError(unsigned int number, std::string_view sqlstate, std::string_view message);

// The system's text for an errno value, as the tool writes it ("connection
// refused").
std::string systemReason(int errnum);

}  // namespace tabulon

#endif  // TABULON_MYSQL_MYSQL_ERROR_HPP_
