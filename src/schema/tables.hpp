// The table listing of one database entry.
#ifndef TABULON_SCHEMA_TABLES_HPP_
#define TABULON_SCHEMA_TABLES_HPP_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "mysql/warning_sink.hpp"
#include "schema/table_comments.hpp"

namespace tabulon {

// Opens a handle from `link`, runs "SHOW TABLES" and returns the names in the
// server's order. Any failure, including one that ends the rows early,
// discards the names read so far and is returned unchanged.
[[nodiscard]] Result<std::vector<std::string>> getTables(std::string_view link,
                                                         WarningSink& warnings);

// An entry's listing with the comments of its tables.
struct TableListing {
  std::vector<std::string> Names = {};  // in the server's order
  // The comments, or why they could not be read (which fails the tables
  // that need them, not the listing); none when they were not read.
  std::optional<Result<TableComments>> Comments = {};
};

// getTables, then over the same handle (one more round trip, no other
// connection) the comments of the tables of schema `db_name` that `only`
// names, or of all of its tables when `only` is empty (getTableComments).
// Fails as getTables does.
[[nodiscard]] Result<TableListing> getTablesWithComments(std::string_view link,
                                                         std::string_view db_name,
                                                         std::span<const std::string_view> only,
                                                         WarningSink& warnings);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLES_HPP_
