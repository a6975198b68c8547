// What an entry of the configuration must hold before its tables are
// generated, and where its files go.
#ifndef TABULON_CONFIG_ENTRY_CHECK_HPP_
#define TABULON_CONFIG_ENTRY_CHECK_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "error.hpp"

namespace tabulon {

// Fails, naming the key and its value, when a text of the configuration
// would make the entry's files invalid Go or land elsewhere than written:
//   output_dir "out\x00x" holds a NUL byte
//   module_name "example app" is not a Go import path
//   pkg "func" is not a Go package name
//   const "appDb" is not an exported Go identifier
// The rules are isGoImportPath, isGoPackageName and isExportedGoIdentifier;
// an empty pkg, const or module_name fails. An empty output_dir is fine, and
// so are an empty const and module_name when the entry's "handles" is false.
[[nodiscard]] Result<void> checkEntry(const ListItem& item, const Config& config);

// The connection string of the entry: its "link", or the value of the
// environment variable that its "link_env" names, read now. Fails, naming
// the variable and never its value, when that is unset or empty:
//   environment variable SHOP_DB (link_env) is not set
//   environment variable SHOP_DB (link_env) is empty
[[nodiscard]] Result<std::string> entryLink(const ListItem& item);

// The "exclude" entries in force for `item`: its own, else the document's;
// none when the entry's style is the classic one, which takes no such key.
const std::vector<std::string>& entryExclude(const ListItem& item, const Config& config);

// Whether the entry generates table `table` of its listing: its "table"
// filter names it (or names none) and no pattern of its "exclude" matches
// it. A table left out so is never read, written, checked or stale.
bool entryPicks(const ListItem& item, const Config& config, std::string_view table);

// The directory of the entry's files: OutputDir + "/" + Pkg, or Pkg alone
// (the working directory's subdirectory) when OutputDir is empty.
std::string entryDirectory(const ListItem& item, const Config& config);

// The model file of table `table_name` in the entry directory `dir`:
// dir + "/" + modelFileName(table_name), whose error it returns.
[[nodiscard]] Result<std::string> modelFilePath(const std::string& dir,
                                                std::string_view table_name);

}  // namespace tabulon

#endif  // TABULON_CONFIG_ENTRY_CHECK_HPP_
