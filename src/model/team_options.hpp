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

// A Go type that replaces the style's type for the columns it matches, or
// a column left out of JSON.
struct TypeOverride {
  // "decimal" (DATA_TYPE), "tinyint(1)" (COLUMN_TYPE, with parentheses) or
  // "table.column".
  std::string Key = {};
  std::string Go = {};        // "decimal.Decimal", "[]byte", "json.RawMessage"
  std::string Import = {};    // the import path of Go's qualifier, or empty
  std::string Nullable = {};  // the type of a nullable column; empty: a pointer to Go
  // "-": the field's json tag is "-", so that encoding/json leaves it out;
  // for a column key only. With Go empty, the override changes nothing else.
  std::string Json = {};

  friend bool operator==(const TypeOverride&, const TypeOverride&) = default;
};

// How a table's name becomes its struct's name.
enum class StructNameForm {
  kAsWritten,  // the table's words as they are: orders -> Orders
  kSingular,   // the last word in the English singular: orders -> Order
};

// A name the team gives in place of the generated one: a table's struct
// ("orders") or a column's field ("orders.usr_id").
struct Rename {
  std::string Key = {};  // "table" or "table.column"
  std::string To = {};   // an exported Go identifier

  friend bool operator==(const Rename&, const Rename&) = default;
};

struct TeamOptions {
  // Whether the file holds the configuration struct and the Get…Config and
  // New…Model functions, which import the module's core and core/svc.
  bool Handles = true;
  JsonTagForm JsonTags = JsonTagForm::kCamel;
  std::vector<TypeOverride> Types = {};  // in the order the configuration gives them
  StructNameForm StructNames = StructNameForm::kAsWritten;
  std::vector<Rename> Renames = {};
  // Tables ("audit_*", with * and ? as wildcards) never generated, and
  // columns ("table.column") left out of their model.
  std::vector<std::string> Exclude = {};
  // Whether models carry association fields derived from foreign keys.
  bool Relations = false;

  friend bool operator==(const TeamOptions&, const TeamOptions&) = default;
};

}  // namespace tabulon

#endif  // TABULON_MODEL_TEAM_OPTIONS_HPP_
