// The table listing of one database entry.
#ifndef TABULON_SCHEMA_TABLES_HPP_
#define TABULON_SCHEMA_TABLES_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "mysql/warning_sink.hpp"
#include "schema/schema_keys.hpp"

namespace tabulon {

// Opens a handle from `link`, runs "SHOW TABLES" and returns the names in the
// server's order. Any failure, including one that ends the rows early,
// discards the names read so far and is returned unchanged.
[[nodiscard]] Result<std::vector<std::string>> getTables(std::string_view link,
                                                         WarningSink& warnings);

// What getTables gives, and the keys of schema `keys_schema` read after the
// listing on the same connection (see readSchemaKeys). A failure of the
// listing is the outer error; one of the keys alone is Keys's.
struct TablesAndKeys {
  std::vector<std::string> Tables;
  Result<SchemaKeys> Keys;
};
[[nodiscard]] Result<TablesAndKeys> getTablesAndKeys(std::string_view link,
                                                     std::string_view keys_schema,
                                                     WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLES_HPP_
