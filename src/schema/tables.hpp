// The table listing of one database entry.
#ifndef TABULON_SCHEMA_TABLES_HPP_
#define TABULON_SCHEMA_TABLES_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// Opens a handle from `link`, runs "SHOW TABLES" and returns the names in the
// server's order. Any failure, including one that ends the rows early,
// discards the names read so far and is returned unchanged.
[[nodiscard]] Result<std::vector<std::string>> getTables(std::string_view link,
                                                         WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLES_HPP_
