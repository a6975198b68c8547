#include "schema/tables.hpp"

#include "schema/database.hpp"

namespace tabulon {

Result<std::vector<std::string>> getTables(std::string_view link, WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  if (!db) return std::unexpected(db.error());
  std::vector<std::string> names;
  auto listed = db->query("SHOW TABLES", [&](Row row) -> Result<void> {
    names.emplace_back(row.empty() || !row[0] ? std::string_view() : *row[0]);
    return {};
  });
  if (!listed) return std::unexpected(listed.error());
  return names;
}

}  // namespace tabulon
