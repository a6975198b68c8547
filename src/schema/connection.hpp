// One open server session and the statements run on it.
#ifndef TABULON_SCHEMA_CONNECTION_HPP_
#define TABULON_SCHEMA_CONNECTION_HPP_

#include <mysql.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "schema/link_settings.hpp"

namespace tabulon {

// One result row: each value as text, or nullopt for SQL NULL. The views are
// valid only during the call that receives them.
using Row = std::span<const std::optional<std::string_view>>;

// Receives the rows of a statement in order; an error stops the reading and
// becomes the statement's error.
using RowSink = std::function<Result<void>(Row)>;

struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

class Connection {
 public:
  explicit Connection(MysqlPtr mysql) : mysql_(std::move(mysql)) {}

  // Runs a statement without parameters and hands each row to `on_row`.
  // Fails with the server's or the client's error, or with the sink's; a
  // failure that ends the rows early is a failure too.
  [[nodiscard]] Result<void> query(std::string_view sql, const RowSink& on_row);

  // The same with text parameters bound to the "?" markers of `sql`; the
  // values never enter the statement text.
  [[nodiscard]] Result<void> queryWithParams(std::string_view sql,
                                             std::span<const std::string_view> params,
                                             const RowSink& on_row);

  MYSQL* native() const { return mysql_.get(); }

 private:
  MysqlPtr mysql_;
};

// Opens the transport, logs in and prepares the session the settings ask
// for. Nothing is left open on failure.
[[nodiscard]] Result<Connection> setUpConnection(const LinkSettings& settings);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_CONNECTION_HPP_
