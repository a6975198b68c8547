#include "schema/tables.hpp"

#include "schema/database.hpp"

namespace tabulon {

namespace {

Result<std::vector<std::string>> listTables(Database& db) {
  std::vector<std::string> names;
  auto listed = db.query("SHOW TABLES", [&](Row row) -> Result<void> {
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

Result<TablesAndKeys> getTablesAndKeys(std::string_view link, std::string_view keys_schema,
                                       WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  if (!db) return std::unexpected(db.error());
  auto tables = listTables(*db);
  if (!tables) return std::unexpected(tables.error());
  return TablesAndKeys{std::move(*tables), readSchemaKeys(*db, keys_schema)};
}

}  // namespace tabulon
