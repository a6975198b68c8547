/*
 * Reads TABLE_COMMENT values into a map keyed by exact table name, either with one schema-wide
 * query or with bound-name queries of at most kMaxBatchTables names each. Both paths share one row
 * callback in readTableComments. getTableComments returns that map, and commentOf looks names up
 * in it afterwards.
 */
#include "schema/table_comments.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "schema/table_batch.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kSchemaComments =
    "SELECT TABLE_NAME, TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = ?";

Error nullNameError() {
  return Error{
      "sql: Scan error on column index 0, name \"TABLE_NAME\": converting NULL to string is "
      "unsupported"};
}

}  // namespace

// The returned view points into the string stored in the map, so it is valid only while that entry
// stays in `comments`.
std::string_view commentOf(const TableComments& comments, std::string_view table) {
  const auto it = comments.find(std::string(table));
  return it == comments.end() ? std::string_view() : std::string_view(it->second);
}

Result<void> readTableComments(Database& db, std::string_view db_name,
                               std::span<const std::string_view> only, TableComments& comments) {
  comments.clear();
  const std::unordered_set<std::string_view> wanted(only.begin(), only.end());
  // The exact check against `wanted` drops, say, a row for "Item" when only "item" was asked for.
  // A NULL comment leaves no entry, and a repeated name keeps the last comment.
  const RowSink on_row = [&](Row row) -> Result<void> {
    if (row.empty() || !row[0]) return std::unexpected(nullNameError());
    if (row.size() < 2 || !row[1]) return {};
    if (!only.empty() && !wanted.contains(*row[0])) return {};
    comments.insert_or_assign(std::string(*row[0]), std::string(*row[1]));
    return {};
  };
  Result<void> read;
  if (only.empty()) {
    const std::string_view params[] = {db_name};
    read = db.queryWithParams(kSchemaComments, params, on_row);
  }
  std::vector<std::string_view> params;
  // `read` starts as success, so with `only` empty this loop never runs, and otherwise it stops
  // after the first failed batch. For example, 300 names run as batches of 128, 128 and 44.
  for (std::size_t first = 0; read && first < only.size(); first += kMaxBatchTables) {
    const auto names = only.subspan(first, std::min(kMaxBatchTables, only.size() - first));
    params.assign(1, db_name);
    params.insert(params.end(), names.begin(), names.end());
    read = db.queryWithParams(batchCommentsQuery(names.size()), params, on_row);
  }
  if (!read) comments.clear();
  return read;
}

Result<TableComments> getTableComments(Database& db, std::string_view db_name,
                                       std::span<const std::string_view> only) {
  TableComments comments;
  if (auto read = readTableComments(db, db_name, only, comments); !read) {
    return std::unexpected(read.error());
  }
  return comments;
}

}  // namespace tabulon
