// One open server session and the statements run on it.
#ifndef TABULON_MYSQL_CONNECTION_HPP_
#define TABULON_MYSQL_CONNECTION_HPP_

#include <mysql.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "mysql/io_wait.hpp"
#include "mysql/prepared_statement.hpp"
#include "mysql/warning_sink.hpp"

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

// What the connection applies to every statement.
struct ConnectionOptions {
  IoLimits limits;
  // Largest packet sent: a statement whose packet would be longer is
  // refused unsent (all of them, for a limit below one). None: no limit.
  std::optional<std::int64_t> max_packet;
  // Errors 1290, 1792 and 1836 (the server is read-only) close the
  // connection and are reported as "bad connection".
  bool reject_read_only = false;
  // Parameters are escaped into the statement text instead of being sent
  // to a server-side prepared statement.
  bool interpolate_params = false;
  // The server as warnings name it ("tcp 127.0.0.1:3306").
  std::string peer;
};

class Connection {
 public:
  // `warnings` receives the warnings of failed reads and writes; it must
  // outlive the connection.
  Connection(MysqlPtr mysql, ConnectionOptions options, WarningSink& warnings)
      : mysql_(std::move(mysql)), options_(options), warnings_(&warnings) {}

  // Runs a statement without parameters and hands each row to `on_row`.
  // Fails with the server's or the client's error, or with the sink's; a
  // failure that ends the rows early is a failure too. A failed read closes
  // the connection and fails with "invalid connection", a failed write with
  // "bad connection", each after a warning naming the cause.
  [[nodiscard]] Result<void> query(std::string_view sql, const RowSink& on_row);

  // The same with text parameters for the "?" markers of `sql`: bound to a
  // prepared statement, or escaped into the text for interpolate_params.
  [[nodiscard]] Result<void> queryWithParams(std::string_view sql,
                                             std::span<const std::string_view> params,
                                             const RowSink& on_row);

  // queryWithParams for a statement that runs many times on this
  // connection: the first call prepares `sql` on the server (in one flight
  // with its first execution) and keeps it; a later call with the same
  // `sql` only executes it with the new parameters, one round trip. Any
  // failure drops the kept statement, so the next call prepares it again.
  // With interpolate_params this is queryWithParams.
  [[nodiscard]] Result<void> queryKept(std::string_view sql,
                                       std::span<const std::string_view> params,
                                       const RowSink& on_row);

  // False once a failure has closed the connection.
  bool isOpen() const { return mysql_ != nullptr; }

  // True when the server has closed its end of an idle connection, or sent
  // something nobody asked for (a server only does that while going away:
  // wait_timeout, KILL, shutdown). Looks at the socket without reading or
  // waiting; meant for a connection between statements.
  bool closedByServer() const;

  void setMaxPacket(std::int64_t max_packet) { options_.max_packet = max_packet; }

  // Records that "SET NAMES `charset`" succeeded, so that parameters are
  // escaped for that set. When the client library does not know the set,
  // parameters go to prepared statements instead of being escaped blindly.
  void adoptCharset(const std::string& charset);

 private:
  // Turns a library or server error into the statement's error, closing
  // the connection where the error means it is unusable (a failed read is
  // "invalid connection", a failed write "bad connection", each after a
  // warning). `reading_rows` says the failure came while result rows were
  // read, so a lost connection is a failed read whatever number the
  // library chose. An empty `sqlstate` gives "Error %d: %s".
  Error failure(unsigned int number, std::string_view sqlstate, std::string_view message,
                bool timed_out, bool reading_rows = false);
  Error connectionFailure(bool timed_out, bool reading_rows = false);
  // `library_state` of error `number`, or empty when it is the server's
  // and carried no state; called before anything else is sent or read.
  std::string serverState(unsigned int number, std::string_view library_state) const;
  [[nodiscard]] Result<void> checkPacket(std::uint64_t packet_length) const;
  // Runs `sql` as a server-side prepared statement with `params` bound.
  [[nodiscard]] Result<void> preparedQuery(std::string_view sql,
                                           std::span<const std::string_view> params,
                                           const RowSink& on_row);
  // Hands each result row of the executed `stmt` to `on_row`.
  [[nodiscard]] Result<void> readRows(StatementPtr& stmt, const ScopedIoLimits& limits,
                                      const RowSink& on_row);
  // The failure of `stmt`, or of the connection when the statement holds
  // no error of its own; closes the statement, then maps as failure() does.
  Error statementFailure(StatementPtr& stmt, bool timed_out, bool reading_rows = false);
  // Closes the kept statement, then the connection.
  void close();

  MysqlPtr mysql_;
  // The statement queryKept keeps, and its text; closed before the handle.
  StatementPtr kept_;
  std::string kept_sql_;
  ConnectionOptions options_;
  WarningSink* warnings_;
};

}  // namespace tabulon

#endif  // TABULON_MYSQL_CONNECTION_HPP_
