// Column metadata of one table, from INFORMATION_SCHEMA.COLUMNS.
#ifndef TABULON_SCHEMA_COLUMNS_HPP_
#define TABULON_SCHEMA_COLUMNS_HPP_

#include <string_view>
#include <vector>

#include "error.hpp"
#include "schema/column_info.hpp"
#include "schema/database.hpp"

namespace tabulon {

// The query, with the schema and table name bound as parameters.
inline constexpr std::string_view kColumnsQuery =
    "\n\t\tSELECT \n\t\t\tCOLUMN_NAME, \n\t\t\tDATA_TYPE, \n\t\t\tIS_NULLABLE, \n\t\t\tCOLUMN_KEY,"
    "\n\t\t\tCOLUMN_DEFAULT,\n\t\t\tCOLUMN_COMMENT,\n\t\t\tEXTRA\n\t\tFROM "
    "INFORMATION_SCHEMA.COLUMNS \n\t\tWHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?\n\t\tORDER BY "
    "ORDINAL_POSITION\n\t";

// One result row of kColumnsQuery as a record. A NULL in any column but
// COLUMN_DEFAULT fails with "sql: Scan error on column index %d, name %q:
// converting NULL to string is unsupported".
[[nodiscard]] Result<ColumnInfo> scanColumnInfo(Row row);

// The columns of `table_name` in schema `db_name`, in column order. Zero rows
// (an unknown schema or table) is no error. A NULL in any column but
// COLUMN_DEFAULT fails with "sql: Scan error on column index ...". Any
// failure discards the records read so far. The handle stays open.
[[nodiscard]] Result<std::vector<ColumnInfo>> getColumns(Database& db, std::string_view db_name,
                                                         std::string_view table_name);

// getColumns over the statement that the handle's connection keeps
// prepared (Connection::queryKept): for reading one table after another.
[[nodiscard]] Result<std::vector<ColumnInfo>> getColumnsKept(Database& db, std::string_view db_name,
                                                             std::string_view table_name);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_COLUMNS_HPP_
