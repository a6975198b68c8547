// Why a login failed, in tabulon's words.
#ifndef TABULON_MYSQL_CONNECT_FAILURE_HPP_
#define TABULON_MYSQL_CONNECT_FAILURE_HPP_

#include <mysql.h>

#include "error.hpp"
#include "mysql/auth_guard.hpp"
#include "mysql/endpoint.hpp"
#include "mysql/io_wait.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// The error of a mysql_real_connect that failed on `m`, given what the guard
// and the wait callback saw: the guard's refusal; the system's error for a
// transport that could not be opened ("dial tcp 127.0.0.1:3307: connect:
// connection refused"); the server's error, without an SQL state where the
// server sent none; "invalid connection" for a failed read and "bad
// connection" for a failed write, each after a warning naming the cause.
Error connectFailure(MYSQL* m, const GuardConfig& guard, const IoEvents& events,
                     const Endpoint& endpoint, WarningSink& warnings);

// The warning and error for a read or write that failed on an open
// connection: `cause` is the library's error number, or 0 when it gave none.
Error transferFailure(unsigned int cause, const IoEvents& events, const std::string& peer,
                      WarningSink& warnings);

// True when a library error means the connection can no longer be used.
bool isTransferFailure(unsigned int number);

// The error number to act on: the library reports a packet it cannot parse
// (an error too short to hold a number, a switch request without its data)
// with its generic "unknown error" 2000, which reads as a malformed packet
// (CR_MALFORMED_PACKET) here. Any other number or text is returned as it is.
unsigned int libraryErrorCause(unsigned int number, std::string_view message);

}  // namespace tabulon

#endif  // TABULON_MYSQL_CONNECT_FAILURE_HPP_
