/*
 * Reads database names out of connection links. linkDatabaseName gives the database used when an
 * entry has no db_name, and databaseNameMismatches lists the entries whose db_name disagrees with
 * their link.
 */
#include "run/database_name.hpp"

#include "config/entry_check.hpp"
#include "link/link.hpp"

namespace tabulon {

Result<std::string> linkDatabaseName(std::string_view link) {
  auto settings = parseLink(link);
  // The parser's error is passed on unchanged.
  if (!settings) return std::unexpected(settings.error());
  if (settings->DatabaseName.empty()) {
    return fail(
        "db_name is not set and the link names no database: set db_name, or end the link with "
        "/<database>");
  }
  return std::move(settings->DatabaseName);
}

std::vector<std::string> databaseNameMismatches(const Config& config) {
  std::vector<std::string> found;
  // The index goes into the message, so the third entry is reported as db_list[2].
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    if (item.DBName.empty()) continue;  // the link's database is used
    const auto text = entryLink(item);
    // An entry whose link text cannot be formed is skipped here, because its listing fails and
    // reports the reason.
    if (!text) continue;
    const auto link = parseLink(*text);
    // A link without a database fails its listing, which says why.
    if (!link || link->DatabaseName.empty() || link->DatabaseName == item.DBName) continue;
    found.push_back("db_list[" + std::to_string(i) + "].db_name \"" + item.DBName +
                    "\" differs from the database \"" +
                    link->shown.database.value_or(link->DatabaseName) + "\" of its link");
  }
  return found;
}

}  // namespace tabulon
