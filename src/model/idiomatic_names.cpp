#include "model/idiomatic_names.hpp"

#include "model/go_initialisms.hpp"
#include "model/go_names.hpp"
#include "model/names.hpp"

namespace tabulon {
namespace {

std::string goName(std::string_view name) {
  return exportedGoName(dropNonIdentifierCharacters(toGoCamelCase(name)));
}

}  // namespace

std::string idiomaticStructName(std::string_view table, const TeamOptions& /*options*/) {
  return goName(table);
}

std::string idiomaticFieldName(std::string_view /*table*/, std::string_view column,
                               const TeamOptions& /*options*/) {
  std::string name = goName(column);
  if (name == "TableName") name += "_";
  return name;
}

}  // namespace tabulon
