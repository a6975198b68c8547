/*
 * Turns the rows of kColumnsQuery into ColumnInfo records. readColumns binds the schema and table
 * name as the two parameters, passes each row through scanColumnInfo and collects the records in
 * row order. getColumns and getColumnsKept differ only in which Database call runs the query. A
 * NULL is accepted only at the COLUMN_DEFAULT position, where it becomes a NullableText with Valid
 * false.
 */
#include "schema/columns.hpp"

#include <array>

namespace tabulon {
namespace {

constexpr std::array<std::string_view, 7> kSelectList = {
    "COLUMN_NAME",    "DATA_TYPE",      "IS_NULLABLE", "COLUMN_KEY",
    "COLUMN_DEFAULT", "COLUMN_COMMENT", "EXTRA",
};
// Position of COLUMN_DEFAULT in kSelectList, the one column where NULL is allowed; it must stay in
// step with the list.
constexpr std::size_t kDefaultIndex = 4;

// Names both the index and its select-list entry, e.g. index 3 gives name "COLUMN_KEY".
Error nullScanError(std::size_t index) {
  return Error{"sql: Scan error on column index " + std::to_string(index) + ", name \"" +
               std::string(kSelectList[index]) + "\": converting NULL to string is unsupported"};
}

// The columns read through `run`, which runs kColumnsQuery with the
// parameters and row sink it is given.
template <typename Runner>
Result<std::vector<ColumnInfo>> readColumns(std::string_view db_name, std::string_view table_name,
                                            Runner run) {
  const std::array<std::string_view, 2> params = {db_name, table_name};
  std::vector<ColumnInfo> columns;
  // An error from the sink stops the query and comes back through `read`; the records gathered so
  // far are then dropped with `columns`.
  auto read = run(params, [&](Row row) -> Result<void> {
    auto column = scanColumnInfo(row);
    if (!column) return std::unexpected(column.error());
    columns.push_back(std::move(*column));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return columns;
}

}  // namespace

Result<ColumnInfo> scanColumnInfo(Row row) {
  if (row.size() != kSelectList.size()) {
    return fail("sql: expected " + std::to_string(row.size()) +
                " destination arguments in Scan, not " + std::to_string(kSelectList.size()));
  }
  // Slots start empty, so a NULL default leaves an empty String.
  std::array<std::string, kSelectList.size()> texts;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i]) {
      texts[i] = *row[i];
    } else if (i != kDefaultIndex) {
      return std::unexpected(nullScanError(i));
    }
  }
  // ColumnType is never set here and stays empty; Valid comes from whether the default was NULL.
  return ColumnInfo{
      .ColumnName = std::move(texts[0]),
      .DataType = std::move(texts[1]),
      .IsNullable = std::move(texts[2]),
      .ColumnKey = std::move(texts[3]),
      .ColumnDefault = {std::move(texts[kDefaultIndex]), row[kDefaultIndex].has_value()},
      .ColumnComment = std::move(texts[5]),
      .Extra = std::move(texts[6]),
  };
}

Result<std::vector<ColumnInfo>> getColumns(Database& db, std::string_view db_name,
                                           std::string_view table_name) {
  // `params` is the two-element array of schema and table name built in readColumns.
  return readColumns(db_name, table_name, [&](const auto& params, const RowSink& on_row) {
    return db.queryWithParams(kColumnsQuery, params, on_row);
  });
}

Result<std::vector<ColumnInfo>> getColumnsKept(Database& db, std::string_view db_name,
                                               std::string_view table_name) {
  return readColumns(db_name, table_name, [&](const auto& params, const RowSink& on_row) {
    return db.queryKept(kColumnsQuery, params, on_row);
  });
}

}  // namespace tabulon
