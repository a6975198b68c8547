#include "schema/table_batch.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <utility>

#include "schema/columns.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kClassicSelect =
    "SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, "
    "COLUMN_DEFAULT, COLUMN_COMMENT, EXTRA FROM INFORMATION_SCHEMA.COLUMNS ";
constexpr std::string_view kFullSelect =
    "SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, "
    "COLUMN_DEFAULT, COLUMN_COMMENT, EXTRA, COLUMN_TYPE, VERSION() FROM "
    "INFORMATION_SCHEMA.COLUMNS ";
constexpr std::string_view kCommentSelect =
    "SELECT TABLE_NAME, TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES ";
// A table's comment as a row of kFullSelect's shape: no ORDINAL_POSITION,
// which every column row has, then TABLE_COMMENT where a column row has
// COLUMN_NAME.
constexpr std::string_view kCommentRowSelect =
    "SELECT TABLE_NAME, NULL, TABLE_COMMENT, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
    "FROM INFORMATION_SCHEMA.TABLES ";

// Values in front of the single-table query's values in a column row.
constexpr std::size_t kRouting = 2;
constexpr std::size_t kClassicValues = 7;

// `select` limited to the schema and `count` table names, all bound. The
// list starts with the empty name, which no table has: the server turns a
// list whose values all compare equal (names that differ only in case)
// into "TABLE_NAME = first", and then looks up that one table alone.
std::string forTables(std::string_view select, std::size_t count) {
  std::string sql(select);
  sql += "WHERE TABLE_SCHEMA = ? AND TABLE_NAME IN (''";
  for (std::size_t i = 0; i < count; ++i) sql += ", ?";
  sql += ')';
  return sql;
}

// The schema, then each name.
std::vector<std::string_view> tableParams(std::string_view db_name,
                                          std::span<const std::string_view> names) {
  std::vector<std::string_view> params;
  params.reserve(names.size() + 1);
  params.push_back(db_name);
  params.insert(params.end(), names.begin(), names.end());
  return params;
}

Error routingError(std::size_t index, std::string_view name) {
  return Error{"sql: Scan error on column index " + std::to_string(index) + ", name \"" +
               std::string(name) + "\": converting NULL to string is unsupported"};
}

// One table of the batch while its rows arrive.
struct PendingTable {
  std::vector<std::pair<long long, ColumnInfo>> columns;  // with ORDINAL_POSITION
  std::optional<Error> failed;                            // the first row that failed
  std::string comment;                                    // TABLE_COMMENT; empty for NULL
  std::string version;
};

}  // namespace

std::string batchColumnsQuery(std::size_t count, ColumnDetail detail) {
  if (detail == ColumnDetail::kClassic) return forTables(kClassicSelect, count);
  return forTables(kFullSelect, count) + " UNION ALL " + forTables(kCommentRowSelect, count);
}

std::string batchCommentsQuery(std::size_t count) { return forTables(kCommentSelect, count); }

Result<std::vector<Result<TableDescription>>> describeTables(
    Database& db, std::string_view db_name, std::span<const std::string_view> names,
    ColumnDetail detail) {
  std::vector<Result<TableDescription>> described;
  if (names.empty()) return described;
  std::unordered_map<std::string_view, std::size_t> position;
  position.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) position.emplace(names[i], i);
  std::vector<PendingTable> pending(names.size());
  // The table a row belongs to, by its exact name; none for a row of a
  // table whose name only compares equal to one of the batch (the server
  // compares names without regard to case), which is left out.
  auto route = [&](Row row, std::string_view column) -> Result<PendingTable*> {
    if (!row[0]) return std::unexpected(routingError(0, column));
    const auto it = position.find(*row[0]);
    return it == position.end() ? nullptr : &pending[it->second];
  };

  std::vector<std::string_view> params = tableParams(db_name, names);
  // kFull's second part, the comments, takes the same values again.
  if (detail == ColumnDetail::kFull) {
    const std::size_t once = params.size();
    params.reserve(2 * once);
    for (std::size_t i = 0; i < once; ++i) params.push_back(params[i]);
  }

  const std::size_t width = kRouting + kClassicValues + (detail == ColumnDetail::kFull ? 2 : 0);
  auto read = db.queryWithParams(
      batchColumnsQuery(names.size(), detail), params, [&](Row row) -> Result<void> {
        if (row.size() != width) {
          return fail("sql: expected " + std::to_string(row.size()) +
                      " destination arguments in Scan, not " + std::to_string(width));
        }
        auto table = route(row, "TABLE_NAME");
        if (!table) return std::unexpected(table.error());
        if (!*table || (*table)->failed) return {};
        if (detail == ColumnDetail::kFull && !row[1]) {  // the table's comment
          if (row[kRouting]) (*table)->comment = *row[kRouting];
          return {};
        }
        long long ordinal = 0;
        if (!row[1] ||
            std::from_chars(row[1]->data(), row[1]->data() + row[1]->size(), ordinal).ec !=
                std::errc()) {
          return std::unexpected(routingError(1, "ORDINAL_POSITION"));
        }
        PendingTable& t = **table;
        Result<ColumnInfo> column = detail == ColumnDetail::kClassic
                                        ? scanColumnInfo(row.subspan(kRouting))
                                        : scanFullColumnInfo(row.subspan(kRouting), t.version);
        if (!column) {
          t.failed = column.error();
          t.columns.clear();
          return {};
        }
        t.columns.emplace_back(ordinal, std::move(*column));
        return {};
      });
  if (!read) return std::unexpected(read.error());

  described.reserve(names.size());
  for (PendingTable& t : pending) {
    if (t.failed) {
      described.emplace_back(std::unexpected(std::move(*t.failed)));
      continue;
    }
    // The server returns a table's columns in their order; sorted all the
    // same, since nothing asks it to.
    std::ranges::stable_sort(t.columns, {}, &std::pair<long long, ColumnInfo>::first);
    TableDescription table;
    table.Columns.reserve(t.columns.size());
    for (auto& [ordinal, column] : t.columns) table.Columns.push_back(std::move(column));
    if (detail == ColumnDetail::kFull) {
      table.Comment = std::move(t.comment);
      table.Defaults = defaultSpellingOf(t.version);
    }
    described.emplace_back(std::move(table));
  }
  return described;
}

}  // namespace tabulon
