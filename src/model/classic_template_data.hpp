// The template data of one table's model file in the classic style.
#ifndef TABULON_MODEL_CLASSIC_TEMPLATE_DATA_HPP_
#define TABULON_MODEL_CLASSIC_TEMPLATE_DATA_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "model/template_data.hpp"
#include "schema/column_info.hpp"

namespace tabulon {

// The struct name of `tableName`: the camel case of the name without the
// characters a Go identifier cannot hold, made exported (exportedGoName).
std::string classicStructName(std::string_view tableName);

// Derives the model of one table. Never fails. Struct and field names are
// the camel case of the database's names without the characters a Go
// identifier cannot hold ("max-access" gives "MaxAccess"), made exported so
// that GORM maps every field: a name that does not start with an upper-case
// letter gets an "X" in front (exportedGoName); the tags keep the real
// names. Nothing else is validated: names that collide pass through as
// computed (checkModelSafety refuses them before writing). Imports are ModulePath + "/core",
// ModulePath + "/core/svc", kGormImportPath, then "time" when some GoType
// contains "time.".
ModelTemplateData prepareTemplateData(std::string_view tableName,
                                      const std::vector<ColumnInfo>& columns,
                                      const ModelTarget& target);

}  // namespace tabulon

#endif  // TABULON_MODEL_CLASSIC_TEMPLATE_DATA_HPP_
