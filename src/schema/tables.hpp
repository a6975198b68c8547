// The table listing of one database entry, with what is read once for the
// whole entry over the listing's connection.
#ifndef TABULON_SCHEMA_TABLES_HPP_
#define TABULON_SCHEMA_TABLES_HPP_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "mysql/warning_sink.hpp"
#include "schema/database.hpp"
#include "schema/schema_keys.hpp"
#include "schema/table_comments.hpp"

namespace tabulon {

// Opens a handle from `link`, runs "SHOW TABLES" and returns the names in the
// server's order. Any failure, including one that ends the rows early,
// discards the names read so far and is returned unchanged.
[[nodiscard]] Result<std::vector<std::string>> getTables(std::string_view link,
                                                         WarningSink& warnings);

// What an entry's listing reads besides the names, each in one more round
// trip over the same handle.
struct ListingExtras {
  // The comments of the tables `Only` names, or of all of them when it is
  // empty (getTableComments).
  bool Comments = false;
  std::span<const std::string_view> Only = {};
  // The schema's foreign keys (readSchemaKeys).
  bool Keys = false;
};

// An entry's listing.
struct TableListing {
  std::vector<std::string> Names = {};  // in the server's order
  // The comments, or why they could not be read (which fails the tables
  // that need them, not the listing); none when they were not asked for.
  std::optional<Result<TableComments>> Comments = {};
  // The keys, or why they could not be read; none when not asked for.
  std::optional<Result<SchemaKeys>> Keys = {};
};

// getTables, then, over the same handle and no other connection, what
// `extras` asks for of schema `db_name`. Fails as getTables does; a failure
// of an extra is that member's.
[[nodiscard]] Result<TableListing> getTableListing(std::string_view link, std::string_view db_name,
                                                   const ListingExtras& extras,
                                                   WarningSink& warnings);

// The same over `db`, whose connection is set up first when it has none and
// stays open afterwards.
[[nodiscard]] Result<TableListing> getTableListing(Database& db, std::string_view db_name,
                                                   const ListingExtras& extras);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLES_HPP_
