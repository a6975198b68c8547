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
// as parameters: the seven values of kColumnsQuery in the same order, then
// COLUMN_TYPE and VERSION(). The table's comment is not among them: a
// subquery per table costs the server a lookup in INFORMATION_SCHEMA.TABLES
// for every table, and a join would make it compare the two tables' names
// without regard to case (tables "ID" and "id" would share columns); the
// comments of many tables are read at once instead (table_comments.hpp).
inline constexpr std::string_view kFullColumnsQuery =
    "SELECT COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, COLUMN_DEFAULT, COLUMN_COMMENT, "
    "EXTRA, COLUMN_TYPE, VERSION() "
    "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
    "ORDER BY ORDINAL_POSITION";

// The spelling of the server whose VERSION() is `version`: kSqlLiteral for
// MariaDB 10.2.7 and later ("10.11.6-MariaDB"), kValue for everything else.
DefaultSpelling defaultSpellingOf(std::string_view version);

// One row of kFullColumnsQuery. A NULL fails as in scanColumnInfo (with the
// index and name of the column), except in COLUMN_DEFAULT, which reads as no
// default. `version` receives the last value.
[[nodiscard]] Result<ColumnInfo> scanFullColumnInfo(Row row, std::string& version);

// The table as `detail` says: kClassic runs getColumns; kFull runs
// kFullColumnsQuery. Comment is left empty either way: the caller reads the
// comments of its tables at once (getTableComments). Zero rows is no error.
// Fails as getColumns does; the handle stays open.
[[nodiscard]] Result<TableDescription> describeTable(Database& db, std::string_view db_name,
                                                     std::string_view table_name,
                                                     ColumnDetail detail);

// describeTable over the statement that the handle's connection keeps
// prepared (Connection::queryKept): for reading one table after another.
[[nodiscard]] Result<TableDescription> describeTableKept(Database& db, std::string_view db_name,
                                                         std::string_view table_name,
                                                         ColumnDetail detail);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLE_DESCRIPTION_HPP_
