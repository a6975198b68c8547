// What a team asks of its idiomatic models beyond the defaults: whether the
// file carries the handle functions, how json tags name fields, and which
// Go types replace the style's own for some columns.
#ifndef TABULON_MODEL_TEAM_OPTIONS_HPP_
#define TABULON_MODEL_TEAM_OPTIONS_HPP_

#include <string>
#include <vector>

namespace tabulon {

// How a field's json tag names it.
enum class JsonTagForm {
  kCamel,   // the column in lower camel case (jsonName)
  kSnake,   // the column in snake case
  kColumn,  // the column's name as it is, made safe for a tag
  kNone,    // no json tag at all
};

// A Go type that replaces the style's type for the columns it matches.
struct TypeOverride {
  // "decimal" (DATA_TYPE), "tinyint(1)" (COLUMN_TYPE, with parentheses) or
  // "table.column".
  std::string Key = {};
  std::string Go = {};        // "decimal.Decimal", "[]byte", "json.RawMessage"
  std::string Import = {};    // the import path of Go's qualifier, or empty
  std::string Nullable = {};  // the type of a nullable column; empty: a pointer to Go

  friend bool operator==(const TypeOverride&, const TypeOverride&) = default;
};

struct TeamOptions {
  // Whether the file holds the configuration struct and the Get…Config and
  // New…Model functions, which import the module's core and core/svc.
  bool Handles = true;
  JsonTagForm JsonTags = JsonTagForm::kCamel;
  std::vector<TypeOverride> Types = {};  // in the order the configuration gives them

  friend bool operator==(const TeamOptions&, const TeamOptions&) = default;
};

}  // namespace tabulon

#endif  // TABULON_MODEL_TEAM_OPTIONS_HPP_
