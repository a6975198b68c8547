// Setting up one server connection from parsed connection-string settings.
#ifndef TABULON_MYSQL_CONNECTION_SETUP_HPP_
#define TABULON_MYSQL_CONNECTION_SETUP_HPP_

#include "error.hpp"
#include "link/link.hpp"
#include "mysql/connection.hpp"
#include "mysql/endpoint.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// Opens the transport, logs in and prepares the session the settings ask
// for. Warnings go to `warnings`, which must outlive the connection;
// messages show the parts of the connection string as `settings.shown` says. Nothing
// is left open on failure. Nothing is taken from the environment or from
// option files: every value the library uses is passed explicitly. When
// the login itself fails and `login_error` is not null, it receives the
// library's error number (see isConnectionLimitError).
[[nodiscard]] Result<Connection> setUpConnection(const LinkSettings& settings,
                                                 WarningSink& warnings,
                                                 unsigned int* login_error = nullptr);

// True for the errors of a server that refuses one more connection because
// it, or the account, has as many as it allows: 1040 (max_connections),
// 1203 (the server's max_user_connections) and 1226 (an account's own
// limits, such as MAX_USER_CONNECTIONS).
bool isConnectionLimitError(unsigned int number);

}  // namespace tabulon

#endif  // TABULON_MYSQL_CONNECTION_SETUP_HPP_
