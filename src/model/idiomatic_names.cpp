/*
 * Turns table and column names into Go identifiers: a matching team rename wins, else the name is
 * camel-cased with initialisms capitalised, stripped to identifier characters and exported.
 */
#include "model/idiomatic_names.hpp"

#include "model/go_initialisms.hpp"
#include "model/go_names.hpp"
#include "model/names.hpp"
#include "model/singular_name.hpp"
#include "model/team_key_match.hpp"

namespace tabulon {
namespace {

std::string goName(std::string_view name) {
  return exportedGoName(dropNonIdentifierCharacters(toGoCamelCase(name)));
}

}  // namespace

std::string idiomaticStructName(std::string_view table, const TeamOptions& options) {
  for (const Rename& rename : options.Renames) {
    // Table renames are the keys that are not column keys; the first match in Renames wins.
    if (!isColumnKey(rename.Key) && rename.Key == table) return rename.To;
  }
  if (options.StructNames == StructNameForm::kSingular) return goName(singularName(table));
  return goName(table);
}

std::string idiomaticFieldName(std::string_view table, std::string_view column,
                               const TeamOptions& options) {
  for (const Rename& rename : options.Renames) {
    if (isColumnKey(rename.Key) && columnKeyMatches(rename.Key, table, column)) return rename.To;
  }
  std::string name = goName(column);
  if (name == "TableName") name += "_";
  return name;
}

}  // namespace tabulon
