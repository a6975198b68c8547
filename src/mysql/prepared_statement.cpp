#include "mysql/prepared_statement.hpp"

namespace tabulon {

TextParams::TextParams(std::span<const std::string_view> values)
    : binds_(values.size()), lengths_(values.size()) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    lengths_[i] = values[i].size();
    binds_[i].buffer_type = MYSQL_TYPE_STRING;
    binds_[i].buffer = const_cast<char*>(values[i].data());
    binds_[i].buffer_length = lengths_[i];
    binds_[i].length = &lengths_[i];
  }
}

bool TextParams::bindTo(MYSQL_STMT* st) {
  // Binding before the prepare needs the number of markers in advance; the
  // prepare then fails if the statement has another number of them.
  unsigned int count = static_cast<unsigned int>(binds_.size());
  if (mysql_stmt_attr_set(st, STMT_ATTR_PREBIND_PARAMS, &count) != 0) return false;
  // The library refuses to bind an empty list before a prepare.
  return binds_.empty() || mysql_stmt_bind_param(st, binds_.data()) == 0;
}

bool TextParams::bindToPrepared(MYSQL_STMT* st) {
  return mysql_stmt_bind_param(st, binds_.data()) == 0;
}

bool prepareAndExecute(MYSQL_STMT* st, std::string_view sql) {
  // The library itself falls back to two flights where the server lacks the
  // capability or the connection is compressed.
  return mariadb_stmt_execute_direct(st, sql.data(), sql.size()) == 0;
}

bool TextRows::bindTo(MYSQL_STMT* st) {
  const unsigned int width = mysql_stmt_field_count(st);
  binds_.assign(width, MYSQL_BIND{});
  cells_.assign(width, Cell{});
  values_.assign(width, std::nullopt);
  if (width == 0) return true;
  inline_ = std::make_unique_for_overwrite<char[]>(width * kInlineValueBytes);
  for (unsigned int i = 0; i < width; ++i) {
    binds_[i].buffer_type = MYSQL_TYPE_STRING;
    binds_[i].buffer = inline_.get() + i * kInlineValueBytes;
    binds_[i].buffer_length = kInlineValueBytes;
    binds_[i].length = &cells_[i].length;
    binds_[i].is_null = &cells_[i].is_null;
    binds_[i].error = &cells_[i].truncated;
  }
  return mysql_stmt_bind_result(st, binds_.data()) == 0;
}

TextRows::Step TextRows::next(MYSQL_STMT* st) {
  // A statement without a result set has no rows to fetch.
  if (binds_.empty()) return Step::kEnd;
  const int rc = mysql_stmt_fetch(st);
  if (rc == MYSQL_NO_DATA) return Step::kEnd;
  // MYSQL_DATA_TRUNCATED: some value did not fit its inline buffer.
  if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return Step::kFailed;
  for (unsigned int i = 0; i < cells_.size(); ++i) {
    const Cell& cell = cells_[i];
    if (cell.is_null) {
      values_[i] = std::nullopt;
    } else if (cell.length <= kInlineValueBytes) {
      values_[i] = std::string_view(static_cast<const char*>(binds_[i].buffer), cell.length);
    } else {
      if (!readLongValue(st, i)) return Step::kFailed;
      values_[i] = std::string_view(cell.long_value);
    }
  }
  return Step::kRow;
}

bool TextRows::readLongValue(MYSQL_STMT* st, unsigned int column) {
  Cell& cell = cells_[column];
  cell.long_value.resize(cell.length);
  MYSQL_BIND one{};
  unsigned long got = 0;
  one.buffer_type = MYSQL_TYPE_STRING;
  one.buffer = cell.long_value.data();
  one.buffer_length = cell.length;
  one.length = &got;
  return mysql_stmt_fetch_column(st, &one, column, 0) == 0;
}

}  // namespace tabulon
