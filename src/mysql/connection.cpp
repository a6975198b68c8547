#include "mysql/connection.hpp"

#include <errmsg.h>
#include <errno.h>
#include <mysqld_error.h>
#include <poll.h>

#include <vector>

#include "mysql/connect_failure.hpp"
#include "mysql/interpolate.hpp"
#include "mysql/library_internals.hpp"
#include "mysql/mysql_error.hpp"

namespace tabulon {
namespace {

struct ResultCloser {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

bool isReadOnlyRefusal(unsigned int number) {
  return number == ER_OPTION_PREVENTS_STATEMENT ||
         number == ER_CANT_EXECUTE_IN_READ_ONLY_TRANSACTION || number == ER_READ_ONLY_MODE;
}

}  // namespace

Error Connection::failure(unsigned int number, std::string_view sqlstate, std::string_view message,
                          bool timed_out, bool reading_rows) {
  number = libraryErrorCause(number, message);
  if (isTransferFailure(number)) {
    IoEvents events = currentIoEvents();
    events.timed_out |= timed_out;
    // While rows are read, a lost connection is a failed read whatever
    // number the library chose.
    const unsigned int cause =
        reading_rows && number == CR_SERVER_GONE_ERROR ? CR_SERVER_LOST : number;
    if (reading_rows) events.write_timed_out = false;
    // The handle is unusable now; closing it here makes the next statement
    // fail at once instead of waiting on a dead socket.
    close();
    return transferFailure(cause, events, options_.peer, *warnings_);
  }
  if (options_.reject_read_only && isReadOnlyRefusal(number)) {
    // A read-only server usually means a fail-over moved the primary:
    // report a broken connection so a new one is made, not the refusal.
    close();
    return Error{std::string(kBadConnection)};
  }
  return formatMysqlError(number, sqlstate, message);
}

void Connection::close() {
  kept_.reset();
  mysql_.reset();
}

std::string Connection::serverState(unsigned int number, std::string_view library_state) const {
  // The library reports "HY000" where the server sent no state; the error
  // packet itself is still in the handle's buffer until the next command.
  if (isClientError(number)) return std::string(library_state);
  const ServerReply reply = lastServerReply(mysql_.get());
  if (reply.kind == ServerReply::Kind::kError && !reply.has_state) return "";
  return std::string(library_state);
}

Error Connection::connectionFailure(bool timed_out, bool reading_rows) {
  MYSQL* m = mysql_.get();
  return failure(mysql_errno(m), serverState(mysql_errno(m), mysql_sqlstate(m)), mysql_error(m),
                 timed_out, reading_rows);
}

void Connection::adoptCharset(const std::string& charset) {
  // When the library does not know the set, parameters go to prepared
  // statements instead of being escaped blindly.
  if (!adoptClientCharset(mysql_.get(), charset.c_str())) options_.interpolate_params = false;
}

Result<void> Connection::checkPacket(std::uint64_t packet_length) const {
  if (!options_.max_packet) return {};
  if (*options_.max_packet < 1 ||
      packet_length > static_cast<std::uint64_t>(*options_.max_packet)) {
    return fail("packet for query is too large.");
  }
  return {};
}

Result<void> Connection::query(std::string_view sql, const RowSink& on_row) {
  if (!mysql_) return fail(std::string(kBadConnection));
  // The packet is the command byte and the statement text.
  if (auto ok = checkPacket(sql.size() + 1); !ok) return ok;
  ScopedIoLimits limits(options_.limits, false);
  MYSQL* m = mysql_.get();
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
    return std::unexpected(connectionFailure(limits.timedOut()));
  }
  // Rows are streamed, not stored: a listing of many tables needs no more
  // memory than its longest row.
  std::unique_ptr<MYSQL_RES, ResultCloser> result(mysql_use_result(m));
  if (!result) {
    if (mysql_errno(m) != 0) return std::unexpected(connectionFailure(limits.timedOut()));
    return {};  // a statement without a result set
  }
  const unsigned int width = mysql_num_fields(result.get());
  std::vector<std::optional<std::string_view>> values(width);
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    for (unsigned int i = 0; i < width; ++i) {
      values[i] = row[i] ? std::optional<std::string_view>(std::string_view(row[i], lengths[i]))
                         : std::nullopt;
    }
    if (auto ok = on_row(values); !ok) return ok;
  }
  // mysql_fetch_row returns NULL both at the end and on a failure.
  if (mysql_errno(m) != 0) {
    const unsigned int number = mysql_errno(m);
    const std::string state = serverState(number, mysql_sqlstate(m)), message = mysql_error(m);
    result.reset();  // the rows go before their handle
    return std::unexpected(failure(number, state, message, limits.timedOut(), true));
  }
  return {};
}

Result<void> Connection::queryWithParams(std::string_view sql,
                                         std::span<const std::string_view> params,
                                         const RowSink& on_row) {
  if (!mysql_) return fail(std::string(kBadConnection));
  if (options_.interpolate_params) {
    // Statements whose markers do not match the parameters go the prepared
    // way, where the mismatch fails the statement.
    if (auto text = interpolateParams(mysql_.get(), sql, params)) return query(*text, on_row);
  }
  return preparedQuery(sql, params, on_row);
}

Result<void> Connection::preparedQuery(std::string_view sql,
                                       std::span<const std::string_view> params,
                                       const RowSink& on_row) {
  // Both packets are checked before the first is sent.
  if (auto ok = checkPacket(sql.size() + 1); !ok) return ok;
  if (auto ok = checkPacket(executePacketLength(params)); !ok) return ok;
  ScopedIoLimits limits(options_.limits, false);
  StatementPtr stmt(mysql_stmt_init(mysql_.get()));
  if (!stmt) return std::unexpected(connectionFailure(limits.timedOut()));
  TextParams bound(params);
  if (!bound.bindTo(stmt.get()) || !prepareAndExecute(stmt.get(), sql)) {
    return std::unexpected(statementFailure(stmt, limits.timedOut()));
  }
  return readRows(stmt, limits, on_row);
}

bool Connection::closedByServer() const {
  if (!mysql_) return true;
  const my_socket fd = mysql_get_socket(mysql_.get());
  if (fd < 0) return true;
  pollfd probe{.fd = fd, .events = POLLIN | POLLRDHUP, .revents = 0};
  int ready;
  do {
    ready = ::poll(&probe, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Between statements nothing is due from the server: any readable byte,
  // an end of stream or an error means the connection is gone.
  return ready != 0;
}

Result<void> Connection::queryKept(std::string_view sql, std::span<const std::string_view> params,
                                   const RowSink& on_row) {
  if (!mysql_) return fail(std::string(kBadConnection));
  if (options_.interpolate_params) return queryWithParams(sql, params, on_row);
  if (!kept_ || kept_sql_ != sql) {
    kept_.reset();
    if (auto ok = checkPacket(sql.size() + 1); !ok) return ok;
  }
  if (auto ok = checkPacket(executePacketLength(params)); !ok) return ok;
  ScopedIoLimits limits(options_.limits, false);
  TextParams bound(params);
  if (kept_) {
    if (!bound.bindToPrepared(kept_.get()) || mysql_stmt_execute(kept_.get()) != 0) {
      return std::unexpected(statementFailure(kept_, limits.timedOut()));
    }
  } else {
    kept_.reset(mysql_stmt_init(mysql_.get()));
    if (!kept_) return std::unexpected(connectionFailure(limits.timedOut()));
    kept_sql_ = sql;
    if (!bound.bindTo(kept_.get()) || !prepareAndExecute(kept_.get(), sql)) {
      return std::unexpected(statementFailure(kept_, limits.timedOut()));
    }
  }
  auto read = readRows(kept_, limits, on_row);
  // A sink that stopped the reading left rows unread; closing the statement
  // discards them, where executing it again would fail.
  if (!read) kept_.reset();
  return read;
}

Result<void> Connection::readRows(StatementPtr& stmt, const ScopedIoLimits& limits,
                                  const RowSink& on_row) {
  TextRows rows;
  if (!rows.bindTo(stmt.get())) return std::unexpected(statementFailure(stmt, limits.timedOut()));
  for (;;) {
    switch (rows.next(stmt.get())) {
      case TextRows::Step::kEnd:
        return {};
      case TextRows::Step::kFailed:
        return std::unexpected(statementFailure(stmt, limits.timedOut(), true));
      case TextRows::Step::kRow:
        if (auto ok = on_row(rows.values()); !ok) return ok;
        break;
    }
  }
}

Error Connection::statementFailure(StatementPtr& stmt, bool timed_out, bool reading_rows) {
  // The error is copied out before the statement is closed, which also
  // happens when the failure closes the connection.
  MYSQL_STMT* st = stmt.get();
  // A connection lost while rows are fetched is recorded on the connection
  // only; the statement then reports error 0 without a message.
  if (mysql_stmt_errno(st) == 0 && mysql_errno(mysql_.get()) != 0) {
    stmt.reset();
    return connectionFailure(timed_out, reading_rows);
  }
  const unsigned int number = mysql_stmt_errno(st);
  const std::string state = serverState(number, mysql_stmt_sqlstate(st)),
                    message = mysql_stmt_error(st);
  stmt.reset();
  return failure(number, state, message, timed_out, reading_rows);
}

}  // namespace tabulon
