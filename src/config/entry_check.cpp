/*
 * Checks an entry's configuration texts before anything is generated for it, and works out where
 * its files go and which tables it covers. checkEntry refuses bad texts through refuse, in a fixed
 * order, so only the first bad key is reported. entryLink resolves the connection string.
 * entryDirectory and modelFilePath build the output paths. entryPicks combines the entry's own
 * "table" filter with the exclusions that entryExclude chooses.
 */
#include "config/entry_check.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "model/classic_style.hpp"
#include "model/file_name.hpp"
#include "model/go_names.hpp"
#include "model/team_key_match.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// Joins the key, the quoted value and the complaint with single spaces into one failure, so every
// refusal of checkEntry has the same shape.
std::unexpected<Error> refuse(std::string_view key, std::string_view value, std::string_view what) {
  return fail(std::string(key) + " " + quoteText(value) + " " + std::string(what));
}

}  // namespace

Result<void> checkEntry(const ListItem& item, const Config& config) {
  // The system would stop reading the path at the NUL and write elsewhere.
  if (config.OutputDir.find('\0') != std::string::npos) {
    return refuse("output_dir", config.OutputDir, "holds a NUL byte");
  }
  // Without the handle functions, nothing in the file names the module or
  // the constant; given, they must still be sound.
  const bool handles = entryTeamOptions(item, config).Handles;
  if ((handles || !config.ModuleName.empty()) && !isGoImportPath(config.ModuleName)) {
    return refuse("module_name", config.ModuleName, "is not a Go import path");
  }
  // pkg is checked whatever "handles" says, because it is always a path component of
  // entryDirectory.
  if (!isGoPackageName(item.Pkg)) return refuse("pkg", item.Pkg, "is not a Go package name");
  if ((handles || !item.Const.empty()) && !isExportedGoIdentifier(item.Const)) {
    return refuse("const", item.Const, "is not an exported Go identifier");
  }
  return {};
}

Result<std::string> entryLink(const ListItem& item) {
  // Without link_env the entry's link is returned unchanged, and nothing checks here whether it is
  // empty.
  if (!item.LinkEnv) return item.Link;
  const std::string what = "environment variable " + *item.LinkEnv + " (link_env) ";
  // The environment is read on each call. Failure messages name only the variable, so the value
  // never appears in errors.
  const char* value = std::getenv(item.LinkEnv->c_str());
  if (!value) return fail(what + "is not set");
  if (*value == '\0') return fail(what + "is empty");
  return std::string(value);
}

std::string entryDirectory(const ListItem& item, const Config& config) {
  // For example, OutputDir "out" with Pkg "shop" gives "out/shop", while an empty OutputDir gives
  // just "shop".
  if (config.OutputDir.empty()) return item.Pkg;
  return config.OutputDir + "/" + item.Pkg;
}

Result<std::string> modelFilePath(const std::string& dir, std::string_view table_name) {
  auto name = modelFileName(table_name);
  if (!name) return name;
  return dir + "/" + *name;
}

const std::vector<std::string>& entryExclude(const ListItem& item, const Config& config) {
  // This static empty list lets every branch return a reference that outlives the call.
  static const std::vector<std::string> kNone;
  const std::string_view style = entryStyle(item, config);
  if (style.empty() || style == kClassicStyleName) return kNone;
  // A present but empty own list still overrides the document's list.
  if (item.Team.Exclude) return *item.Team.Exclude;
  return config.Team.Exclude ? *config.Team.Exclude : kNone;
}

bool entryPicks(const ListItem& item, const Config& config, std::string_view table) {
  // An empty filter admits every table; otherwise the name must match an element exactly.
  if (!item.Table.empty() && std::ranges::find(item.Table, table) == item.Table.end()) return false;
  return !excludesTable(entryExclude(item, config), table);
}

}  // namespace tabulon
