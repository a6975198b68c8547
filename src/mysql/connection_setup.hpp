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
// option files: every value the library uses is passed explicitly. A
// server that refuses the connection for having as many as it allows gives
// an error of kind kConnectionLimit.
[[nodiscard]] Result<Connection> setUpConnection(const LinkSettings& settings,
                                                 WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_MYSQL_CONNECTION_SETUP_HPP_
