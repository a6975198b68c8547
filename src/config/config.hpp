// The configuration document "./tabulon.json" and its decoding.
#ifndef TABULON_CONFIG_CONFIG_HPP_
#define TABULON_CONFIG_CONFIG_HPP_

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "model/team_options.hpp"

namespace tabulon {

// The idiomatic style's keys as one place of the document gives them; an
// unset member leaves the value to the document's, or the default.
struct TeamKeys {
  std::optional<bool> Handles = std::nullopt;                      // "handles"
  std::optional<JsonTagForm> JsonTags = std::nullopt;              // "json_tags"
  std::optional<std::vector<TypeOverride>> Types = std::nullopt;   // "types"
  std::optional<StructNameForm> StructNames = std::nullopt;        // "struct_names"
  std::optional<std::vector<Rename>> Renames = std::nullopt;       // "rename"
  std::optional<std::vector<std::string>> Exclude = std::nullopt;  // "exclude"
  std::optional<bool> Relations = std::nullopt;                    // "relations"

  bool operator==(const TeamKeys&) const = default;
};

// The keys `keys` gives, as the document names them, in key table order.
std::vector<std::string_view> givenTeamKeys(const TeamKeys& keys);

// One database entry of "db_list".
struct ListItem {
  std::string Pkg;                 // "pkg": Go package and output subdirectory
  std::string Link;                // "link": connection string
  std::string DBName;              // "db_name": schema bound in the column query
  std::vector<std::string> Table;  // "table": filter; empty picks every table
  std::string Const;               // "const": database constant in package core
  // "link_env": the environment variable that holds the connection string,
  // in place of "link"; unset when the entry does not give it.
  std::optional<std::string> LinkEnv = std::nullopt;
  std::string Style = {};  // "style": the entry's model style; empty: Config::Style
  TeamKeys Team = {};      // the idiomatic style's keys given in the entry

  bool operator==(const ListItem&) const = default;
};

// The whole document. `DbLisit` is spelt so on purpose; its key is "db_list".
struct Config {
  std::vector<ListItem> DbLisit;  // "db_list"
  std::string OutputDir;          // "output_dir"
  std::string ModuleName;         // "module_name"
  std::string Style = {};         // "style": model style of every entry; empty: classic
  TeamKeys Team = {};             // the idiomatic style's keys for every entry

  bool operator==(const Config&) const = default;
};

// What the idiomatic style makes of `item`'s models: each key the entry
// gives replaces the document's whole value of it ("types" included).
TeamOptions entryTeamOptions(const ListItem& item, const Config& config);

// The name of the model style `item` is written in: its own "style", else
// the document's, else empty (the classic style).
std::string_view entryStyle(const ListItem& item, const Config& config);

// A member key that selects no field, so the member was skipped.
struct UnknownKey {
  std::string path;        // where, with the key as written: "db_list[0].tables"
  std::string suggestion;  // the closest known key of that object, or empty
};

// Decodes one JSON document into a Config. Fails on a syntax error, a
// value of the wrong kind, or an entry that gives both a non-empty "link"
// and "link_env", or a "link_env" that is no variable name (empty, or
// holding "=" or a NUL byte); the message says where:
// "expected ',' or '}' after object member" with the error's place set to
// its line and byte column (3:14), or
// "member db_list[0].table: expected an array of strings, found a string".
// A "style" that names no model style fails too:
// "member style: \"fancy\" is not a style (accepted: \"classic\", \"idiomatic\")".
// The idiomatic style's keys ("handles", "json_tags", "types",
// "struct_names", "rename", "exclude") fail on a
// value they cannot take, and where the style in force is the classic one
// (an entry's own, or the document's for the top-level keys):
// "member db_list[0].handles: belongs to the idiomatic style; the entry's style is classic".
// When `unknown_keys` is given, it receives the keys that selected no field,
// in document order (keys inside skipped values are not looked at).
[[nodiscard]] Result<Config> decodeConfig(std::string_view document,
                                          std::vector<UnknownKey>* unknown_keys = nullptr);

// Why the configuration could not be loaded.
struct ConfigFailure {
  std::string message;  // exactly "read config file error" or "unmarshal config file error"
  std::string cause;    // the file's name, the place and what is wrong there
};

// Reads and decodes the file at `path` (see decodeConfig). The cause names
// the file as `path` without a leading "./". The file must be a regular file
// of at most 4 MiB, or a symbolic link to one; a FIFO or a device, linked or
// not, is a read failure (see readWholeFile).
[[nodiscard]] std::expected<Config, ConfigFailure> loadConfig(
    const char* path, std::vector<UnknownKey>* unknown_keys = nullptr);

}  // namespace tabulon

#endif  // TABULON_CONFIG_CONFIG_HPP_
