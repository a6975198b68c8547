// The configuration document "./tabulon.json" and its decoding.
#ifndef TABULON_RUN_CONFIG_HPP_
#define TABULON_RUN_CONFIG_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace tabulon {

// One database entry of "db_list".
struct ListItem {
  std::string Pkg;                 // "pkg": Go package and output subdirectory
  std::string Link;                // "link": connection string
  std::string DBName;              // "db_name": schema bound in the column query
  std::vector<std::string> Table;  // "table": filter; empty picks every table
  std::string Const;               // "const": database constant in package core
};

// The whole document. `DbLisit` is spelt so on purpose; its key is "db_list".
struct Config {
  std::vector<ListItem> DbLisit;  // "db_list"
  std::string OutputDir;          // "output_dir"
  std::string ModuleName;         // "module_name"
};

// Decodes one JSON document into a Config. Fails (with the detail of what
// went wrong, for tests) on a syntax error or a value of the wrong kind.
[[nodiscard]] Result<Config> decodeConfig(std::string_view document);

// Reads and decodes the file at `path`. Fails with exactly
// "read config file error" or "unmarshal config file error".
[[nodiscard]] Result<Config> loadConfig(const char* path);

}  // namespace tabulon

#endif  // TABULON_RUN_CONFIG_HPP_
