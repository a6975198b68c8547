/*
 * Lists a database's tables with SHOW TABLES and, over the same handle, reads the extras a listing
 * asks for. Both getTableListing overloads end in the one taking a Database, which reads names,
 * then comments, then keys.
 */
#include "schema/tables.hpp"

#include "schema/database.hpp"

namespace tabulon {

namespace {

Result<std::vector<std::string>> listTables(Database& db) {
  std::vector<std::string> names;
  auto listed = db.query("SHOW TABLES", [&](Row row) -> Result<void> {
    // A row without a first value, or with NULL there, still adds an empty name, so the list keeps
    // one entry per row.
    names.emplace_back(row.empty() || !row[0] ? std::string_view() : *row[0]);
    return {};
  });
  if (!listed) return std::unexpected(listed.error());
  return names;
}

}  // namespace

Result<std::vector<std::string>> getTables(std::string_view link, WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  if (!db) return std::unexpected(db.error());
  return listTables(*db);
}

Result<TableListing> getTableListing(std::string_view link, std::string_view db_name,
                                     const ListingExtras& extras, WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  if (!db) return std::unexpected(db.error());
  return getTableListing(*db, db_name, extras);
}

Result<TableListing> getTableListing(Database& db, std::string_view db_name,
                                     const ListingExtras& extras) {
  auto names = listTables(db);
  if (!names) return std::unexpected(names.error());
  TableListing listing{.Names = std::move(*names)};
  // A failure of comments or keys is stored in its own member and does not stop the listing, so
  // keys are still read after comments fail.
  if (extras.Comments) listing.Comments = getTableComments(db, db_name, extras.Only);
  if (extras.Keys) listing.Keys = readSchemaKeys(db, db_name);
  return listing;
}

}  // namespace tabulon
