/*
 * Describes one table's columns in the classic or full style and works out how the server spells
 * column defaults from the VERSION() value that each full row carries. describe picks the query
 * from ColumnDetail and from whether the connection's kept statement is used. In full style every
 * row passes through scanFullColumnInfo, which checks for NULLs before handing the first seven
 * values to scanColumnInfo.
 */
#include "schema/table_description.hpp"

#include <array>
#include <charconv>

#include "schema/columns.hpp"

namespace tabulon {
namespace {

// These names are used only in scan error messages, in the order of kFullColumnsQuery's select
// list, and the two indexes below point into it.
constexpr std::array<std::string_view, 9> kFullSelectList = {
    "COLUMN_NAME",    "DATA_TYPE", "IS_NULLABLE", "COLUMN_KEY", "COLUMN_DEFAULT",
    "COLUMN_COMMENT", "EXTRA",     "COLUMN_TYPE", "VERSION()",
};
constexpr std::size_t kDefaultIndex = 4;
constexpr std::size_t kVersionIndex = 8;

// Reads the decimal number at the front of `text` and the "." after it.
bool readVersionPart(std::string_view& text, int& part) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), part);
  if (ec != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (text.starts_with('.')) text.remove_prefix(1);
  return true;
}

}  // namespace

DefaultSpelling defaultSpellingOf(std::string_view version) {
  if (version.find("MariaDB") == std::string_view::npos) return DefaultSpelling::kValue;
  int major = 0, minor = 0, patch = 0;
  std::string_view rest = version;
  if (!readVersionPart(rest, major) || !readVersionPart(rest, minor) ||
      !readVersionPart(rest, patch)) {
    return DefaultSpelling::kValue;
  }
  // Only the first three numbers count: "10.2.7-MariaDB" gives kSqlLiteral, while "10.2.6-MariaDB"
  // and "10.1.48-MariaDB" give kValue.
  const bool quoted = major > 10 || (major == 10 && (minor > 2 || (minor == 2 && patch >= 7)));
  return quoted ? DefaultSpelling::kSqlLiteral : DefaultSpelling::kValue;
}

Result<ColumnInfo> scanFullColumnInfo(Row row, std::string& version) {
  if (row.size() != kFullSelectList.size()) {
    return fail("sql: expected " + std::to_string(row.size()) +
                " destination arguments in Scan, not " + std::to_string(kFullSelectList.size()));
  }
  // COLUMN_DEFAULT alone may be NULL, and checking every other index here guarantees that row[7]
  // and row[8] hold values when they are dereferenced below.
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] || i == kDefaultIndex) continue;
    return fail("sql: Scan error on column index " + std::to_string(i) + ", name \"" +
                std::string(kFullSelectList[i]) + "\": converting NULL to string is unsupported");
  }
  auto column = scanColumnInfo(row.first(7));
  if (!column) return column;
  column->ColumnType = std::string(*row[7]);
  // Each row overwrites `version`, and describe uses whatever the last row left.
  version = std::string(*row[kVersionIndex]);
  return column;
}

namespace {

Result<TableDescription> describe(Database& db, std::string_view db_name,
                                  std::string_view table_name, ColumnDetail detail, bool kept) {
  TableDescription table;
  if (detail == ColumnDetail::kClassic) {
    auto columns =
        kept ? getColumnsKept(db, db_name, table_name) : getColumns(db, db_name, table_name);
    if (!columns) return std::unexpected(columns.error());
    table.Columns = std::move(*columns);
    return table;
  }
  const std::array<std::string_view, 2> params = {db_name, table_name};
  std::string version;
  const RowSink on_row = [&](Row row) -> Result<void> {
    auto column = scanFullColumnInfo(row, version);
    if (!column) return std::unexpected(column.error());
    table.Columns.push_back(std::move(*column));
    return {};
  };
  auto read = kept ? db.queryKept(kFullColumnsQuery, params, on_row)
                   : db.queryWithParams(kFullColumnsQuery, params, on_row);
  if (!read) return std::unexpected(read.error());
  // With zero rows `version` stays empty, contains no "MariaDB", and so gives kValue.
  table.Defaults = defaultSpellingOf(version);
  return table;
}

}  // namespace

Result<TableDescription> describeTable(Database& db, std::string_view db_name,
                                       std::string_view table_name, ColumnDetail detail) {
  return describe(db, db_name, table_name, detail, false);
}

Result<TableDescription> describeTableKept(Database& db, std::string_view db_name,
                                           std::string_view table_name, ColumnDetail detail) {
  return describe(db, db_name, table_name, detail, true);
}

}  // namespace tabulon
