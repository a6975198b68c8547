#include "schema/connection.hpp"

#include <vector>

#include "schema/mysql_error.hpp"

namespace tabulon {
namespace {

struct ResultCloser {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
struct StatementCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};

}  // namespace

Result<void> Connection::query(std::string_view sql, const RowSink& on_row) {
  MYSQL* m = mysql_.get();
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) return std::unexpected(connectionError(m));
  // Rows are streamed, not stored: a listing of many tables needs no more
  // memory than its longest row.
  std::unique_ptr<MYSQL_RES, ResultCloser> result(mysql_use_result(m));
  if (!result) {
    if (mysql_errno(m) != 0) return std::unexpected(connectionError(m));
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
  if (mysql_errno(m) != 0) return std::unexpected(connectionError(m));
  return {};
}

Result<void> Connection::queryWithParams(std::string_view sql,
                                         std::span<const std::string_view> params,
                                         const RowSink& on_row) {
  MYSQL* m = mysql_.get();
  std::unique_ptr<MYSQL_STMT, StatementCloser> stmt(mysql_stmt_init(m));
  if (!stmt) return std::unexpected(connectionError(m));
  MYSQL_STMT* st = stmt.get();
  if (mysql_stmt_prepare(st, sql.data(), sql.size()) != 0) {
    return std::unexpected(statementError(st));
  }

  std::vector<MYSQL_BIND> in(params.size());
  std::vector<unsigned long> in_lengths(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    in_lengths[i] = params[i].size();
    in[i].buffer_type = MYSQL_TYPE_STRING;
    in[i].buffer = const_cast<char*>(params[i].data());
    in[i].buffer_length = in_lengths[i];
    in[i].length = &in_lengths[i];
  }
  if (mysql_stmt_bind_param(st, in.data()) != 0 || mysql_stmt_execute(st) != 0) {
    return std::unexpected(statementError(st));
  }

  // Values are fetched in two steps: the first fetch only reports each
  // length (a zero-sized buffer), then each value is read into a buffer of
  // exactly that size. Declared column lengths are far too large to use.
  const unsigned int width = mysql_stmt_field_count(st);
  std::vector<MYSQL_BIND> out(width);
  std::vector<unsigned long> lengths(width);
  std::vector<my_bool> is_null(width), truncated(width);
  for (unsigned int i = 0; i < width; ++i) {
    out[i].buffer_type = MYSQL_TYPE_STRING;
    out[i].length = &lengths[i];
    out[i].is_null = &is_null[i];
    out[i].error = &truncated[i];
  }
  if (width > 0 && mysql_stmt_bind_result(st, out.data()) != 0) {
    return std::unexpected(statementError(st));
  }

  std::vector<std::string> texts(width);
  std::vector<std::optional<std::string_view>> values(width);
  for (;;) {
    const int rc = mysql_stmt_fetch(st);
    if (rc == MYSQL_NO_DATA) break;
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return std::unexpected(statementError(st));
    for (unsigned int i = 0; i < width; ++i) {
      if (is_null[i]) {
        values[i] = std::nullopt;
        continue;
      }
      texts[i].resize(lengths[i]);
      if (lengths[i] > 0) {
        MYSQL_BIND one{};
        unsigned long got = 0;
        one.buffer_type = MYSQL_TYPE_STRING;
        one.buffer = texts[i].data();
        one.buffer_length = lengths[i];
        one.length = &got;
        if (mysql_stmt_fetch_column(st, &one, i, 0) != 0) {
          return std::unexpected(statementError(st));
        }
      }
      values[i] = texts[i];
    }
    if (auto ok = on_row(values); !ok) return ok;
  }
  return {};
}

}  // namespace tabulon
