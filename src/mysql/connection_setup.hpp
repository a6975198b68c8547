// Setting up one server connection from parsed connection-string settings.
#ifndef TABULON_MYSQL_CONNECTION_SETUP_HPP_
#define TABULON_MYSQL_CONNECTION_SETUP_HPP_

#include "error.hpp"
#include "link/link.hpp"
#include "mysql/connection.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// Opens the transport, logs in and prepares the session the settings ask
// for. Warnings go to `warnings`, which must outlive the connection. Nothing
// is left open on failure.
[[nodiscard]] Result<Connection> setUpConnection(const LinkSettings& settings,
                                                 WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_MYSQL_CONNECTION_SETUP_HPP_
