// What a model style reads about one table: its columns, with or without
// the full column type, the table's comment and how the server spells
// column defaults.
#ifndef TABULON_SCHEMA_TABLE_DESCRIPTION_HPP_
#define TABULON_SCHEMA_TABLE_DESCRIPTION_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "schema/column_info.hpp"
#include "schema/database.hpp"

namespace tabulon {

// Which column query a model style needs.
enum class ColumnDetail {
  kClassic,  // kColumnsQuery as it is: seven values per column
  kFull,     // also COLUMN_TYPE, the table comment and the server version
};

// How COLUMN_DEFAULT spells a default. MariaDB from 10.2.7 on writes SQL:
// a string as a quoted literal ('it''s'), a NULL default as the text NULL,
// an expression as an expression (current_timestamp()). MySQL writes a
// literal's value as it is (it's), a NULL default as SQL NULL, and marks an
// expression with DEFAULT_GENERATED in EXTRA (CURRENT_TIMESTAMP in 5.7 has
// no mark).
enum class DefaultSpelling { kValue, kSqlLiteral };

struct TableDescription {
  std::vector<ColumnInfo> Columns = {};  // in column order
  std::string Comment = {};              // TABLE_COMMENT; empty for kClassic
  DefaultSpelling Defaults = DefaultSpelling::kValue;
};

// The query of ColumnDetail::kFull, with the schema and the table name bound
// as parameters twice (once for each information schema table): the seven
// values of kColumnsQuery in the same order, then COLUMN_TYPE, TABLE_COMMENT
// and VERSION(). The information schema compares names without regard to
// case, so the two tables are joined on the names' bytes: tables "ID" and
// "id" of one schema must not meet.
inline constexpr std::string_view kFullColumnsQuery =
    "SELECT c.COLUMN_NAME, c.DATA_TYPE, c.IS_NULLABLE, c.COLUMN_KEY, c.COLUMN_DEFAULT, "
    "c.COLUMN_COMMENT, c.EXTRA, c.COLUMN_TYPE, t.TABLE_COMMENT, VERSION() "
    "FROM INFORMATION_SCHEMA.COLUMNS c JOIN INFORMATION_SCHEMA.TABLES t "
    "ON CAST(t.TABLE_SCHEMA AS BINARY) = CAST(c.TABLE_SCHEMA AS BINARY) "
    "AND CAST(t.TABLE_NAME AS BINARY) = CAST(c.TABLE_NAME AS BINARY) "
    "WHERE c.TABLE_SCHEMA = ? AND c.TABLE_NAME = ? AND t.TABLE_SCHEMA = ? AND t.TABLE_NAME = ? "
    "ORDER BY c.ORDINAL_POSITION";

// The spelling of the server whose VERSION() is `version`: kSqlLiteral for
// MariaDB 10.2.7 and later ("10.11.6-MariaDB"), kValue for everything else.
DefaultSpelling defaultSpellingOf(std::string_view version);

// One row of kFullColumnsQuery. A NULL fails as in scanColumnInfo (with the
// index and name of the column), except in COLUMN_DEFAULT and TABLE_COMMENT
// (MySQL reports none for some tables), which read as no default and an
// empty comment. `comment` and `version` receive the last two values.
[[nodiscard]] Result<ColumnInfo> scanFullColumnInfo(Row row, std::string& comment,
                                                    std::string& version);

// The table as `detail` says: kClassic runs getColumns and leaves Comment
// empty; kFull runs kFullColumnsQuery. Zero rows is no error. Fails as
// getColumns does; the handle stays open.
[[nodiscard]] Result<TableDescription> describeTable(Database& db, std::string_view db_name,
                                                     std::string_view table_name,
                                                     ColumnDetail detail);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLE_DESCRIPTION_HPP_
