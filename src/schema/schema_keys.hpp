// The keys of one schema: its foreign keys, primary and unique keys, and
// how many columns each table has, read in one statement for a whole entry.
#ifndef TABULON_SCHEMA_SCHEMA_KEYS_HPP_
#define TABULON_SCHEMA_SCHEMA_KEYS_HPP_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "schema/database.hpp"

namespace tabulon {

// A primary key ("PRIMARY") or a unique key of a table.
struct UniqueKey {
  std::string Table = {};
  std::string Name = {};
  std::vector<std::string> Columns = {};  // in key order
};

// A foreign key of a table of the schema. The referenced table may lie in
// another schema.
struct ForeignKey {
  std::string Table = {};
  std::string Name = {};                  // the constraint's name
  std::vector<std::string> Columns = {};  // in key order
  std::string ReferencedSchema = {};
  std::string ReferencedTable = {};
  std::vector<std::string> ReferencedColumns = {};  // matching Columns one to one
  std::string UpdateRule = {};                      // "CASCADE", "RESTRICT", ...
  std::string DeleteRule = {};
};

struct SchemaKeys {
  // Sorted by table, then name (byte order): the same keys always come in
  // the same order, whatever order the server sends its rows in.
  std::vector<ForeignKey> ForeignKeys = {};
  std::vector<UniqueKey> UniqueKeys = {};
  std::map<std::string, std::size_t, std::less<>> ColumnCounts = {};  // by table
};

// One statement, with the schema bound three times, that reads three views
// of INFORMATION_SCHEMA, each limited to the schema on its own:
// KEY_COLUMN_USAGE (every column of a primary, unique or foreign key),
// REFERENTIAL_CONSTRAINTS (which keys are foreign keys, and their rules)
// and the number of columns of each table. A row's first value says which
// view it comes from ("K", "R" or "C"). The views are never joined: a join
// makes MariaDB open every table of every database, where each view limited
// by its schema column opens only the tables of that schema.
extern const std::string_view kSchemaKeysQuery;

// Reads the keys of schema `db_name` over `db` with kSchemaKeysQuery. A
// key column without a matching constraint row (or the reverse) is left
// out; a row with NULL where a name belongs fails.
[[nodiscard]] Result<SchemaKeys> readSchemaKeys(Database& db, std::string_view db_name);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_SCHEMA_KEYS_HPP_
