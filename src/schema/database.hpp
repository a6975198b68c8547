// A database handle: the settings of one connection string and at most one
// server connection, set up by the handle's first statement.
#ifndef TABULON_SCHEMA_DATABASE_HPP_
#define TABULON_SCHEMA_DATABASE_HPP_

#include <optional>
#include <string_view>

#include "error.hpp"
#include "link/link.hpp"
#include "mysql/connection.hpp"
#include "mysql/endpoint.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

class Database {
 public:
  // `warnings` receives the connection layer's warnings and must outlive
  // the handle; set-up messages show the settings as `settings.shown` says.
  Database(LinkSettings settings, WarningSink& warnings)
      : settings_(std::move(settings)), warnings_(&warnings) {}

  // Both run on the handle's connection, setting it up first when there is
  // none; a set-up failure is the statement's error and leaves the handle
  // without a connection. See Connection for the row contract.
  [[nodiscard]] Result<void> query(std::string_view sql, const RowSink& on_row);
  [[nodiscard]] Result<void> queryWithParams(std::string_view sql,
                                             std::span<const std::string_view> params,
                                             const RowSink& on_row);

  // Connection::queryKept on the handle's connection, set up as above.
  [[nodiscard]] Result<void> queryKept(std::string_view sql,
                                       std::span<const std::string_view> params,
                                       const RowSink& on_row);

  // Sets up the handle's connection when it has none (none yet, the last
  // one failed, or the server closed it while idle); fails with the
  // set-up's error (see setUpConnection).
  [[nodiscard]] Result<void> connect();

  // True while the handle has a usable connection. With checkConnLiveness
  // (the default), a connection that has run a statement is checked before
  // it counts as usable, so that one the server closed while it sat idle
  // (wait_timeout) is replaced by the next statement instead of failing it.
  bool isConnected() const;

  const LinkSettings& settings() const { return settings_; }

  // Destruction closes the connection, if any.

 private:
  [[nodiscard]] Result<Connection*> connection();

  LinkSettings settings_;
  WarningSink* warnings_;
  std::optional<Connection> connection_;
  bool used_ = false;  // the connection has run a statement
};

// Parses `link` and returns a handle that holds the settings and no
// connection; nothing is sent anywhere. Fails with parseLink's error. The
// messages of both show the parts of a mistyped link that may hold the
// password as "***" (see linkRedaction).
[[nodiscard]] Result<Database> openDatabase(std::string_view link, WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_DATABASE_HPP_
