/*
 * Database keeps the link settings and sets up its Connection lazily. Every statement goes through
 * connection(), which drops a connection that is no longer open, or that the server closed after
 * use, and sets up a new one from the stored settings. used_ records that a statement has run on
 * the current connection. openDatabase only parses the link; nothing connects until connect() or
 * the first statement.
 */
#include "schema/database.hpp"

#include "mysql/connection_setup.hpp"

namespace tabulon {

Result<Database> openDatabase(std::string_view link, WarningSink& warnings) {
  auto settings = parseLink(link);
  if (!settings) return std::unexpected(settings.error());
  return Database(std::move(*settings), warnings);
}

bool Database::isConnected() const {
  if (!connection_ || !connection_->isOpen()) return false;
  // The server-side close is checked only once a statement has run on this connection and
  // checkConnLiveness is set; a fresh connection is taken as live.
  return !(used_ && settings_.checkConnLiveness && connection_->closedByServer());
}

Result<Connection*> Database::connection() {
  // A failed read or write closed the connection, or the server closed it
  // while idle; the next statement sets up a new one, like a set-up that
  // failed.
  if (connection_ && !isConnected()) connection_.reset();
  if (!connection_) {
    // Cleared before set-up so the new connection counts as unused.
    used_ = false;
    auto connected = setUpConnection(settings_, *warnings_);
    if (!connected) return std::unexpected(connected.error());
    connection_.emplace(std::move(*connected));
  }
  return &*connection_;
}

// Sets up the connection ahead of time, so a set-up error shows before the first statement.
Result<void> Database::connect() {
  auto conn = connection();
  if (!conn) return std::unexpected(conn.error());
  return {};
}

Result<void> Database::queryKept(std::string_view sql, std::span<const std::string_view> params,
                                 const RowSink& on_row) {
  auto conn = connection();
  if (!conn) return std::unexpected(conn.error());
  // Set before running, so even a failed statement marks the connection as used.
  used_ = true;
  return (*conn)->queryKept(sql, params, on_row);
}

Result<void> Database::query(std::string_view sql, const RowSink& on_row) {
  auto conn = connection();
  if (!conn) return std::unexpected(conn.error());
  used_ = true;
  return (*conn)->query(sql, on_row);
}

Result<void> Database::queryWithParams(std::string_view sql,
                                       std::span<const std::string_view> params,
                                       const RowSink& on_row) {
  auto conn = connection();
  if (!conn) return std::unexpected(conn.error());
  used_ = true;
  return (*conn)->queryWithParams(sql, params, on_row);
}

}  // namespace tabulon
