#include "model/classic_template_data.hpp"

#include "model/classic_column_types.hpp"
#include "model/classic_gorm_tag.hpp"
#include "model/go_names.hpp"
#include "model/json_name.hpp"
#include "model/names.hpp"

namespace tabulon {
namespace {

// The struct or field name of a database name: camel case, without the
// characters a Go identifier cannot hold, exported.
std::string goName(std::string_view name) {
  return exportedGoName(dropNonIdentifierCharacters(toCamelCase(name)));
}

}  // namespace

std::string classicStructName(std::string_view tableName) { return goName(tableName); }

ModelTemplateData prepareTemplateData(std::string_view tableName,
                                      const std::vector<ColumnInfo>& columns,
                                      const ModelTarget& target) {
  ModelTemplateData data;
  data.PackageName = target.PackageName;
  data.TableName = std::string(tableName);
  data.StructName = classicStructName(tableName);
  data.Const = target.Const;

  bool uses_time = false;
  data.Columns.reserve(columns.size());
  for (const ColumnInfo& col : columns) {
    std::string field_name = goName(col.ColumnName);
    std::string json_name = jsonName(col.ColumnName, field_name);
    ColumnField field{
        .FieldName = std::move(field_name),
        .GormTag = buildGormTag(col),
        .JsonTag = std::move(json_name),
        .GoType = mysqlTypeToGoType(col.DataType),
        .Comment = col.ColumnComment,
    };
    // Any type from package time needs the import, not only time.Time.
    if (field.GoType.find("time.") != std::string::npos) uses_time = true;
    data.Columns.push_back(std::move(field));
  }

  data.Imports = {target.ModulePath + "/core", target.ModulePath + "/core/svc",
                  std::string(kGormImportPath)};
  if (uses_time) data.Imports.emplace_back("time");
  return data;
}

}  // namespace tabulon
