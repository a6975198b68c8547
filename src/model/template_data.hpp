// Everything one model file is produced from.
#ifndef TABULON_MODEL_TEMPLATE_DATA_HPP_
#define TABULON_MODEL_TEMPLATE_DATA_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "model/team_options.hpp"
#include "schema/column_info.hpp"

namespace tabulon {

// Import path of the GORM package whose type DB the model file uses.
inline constexpr std::string_view kGormImportPath = "gorm.io/gorm";

// One field of the model struct.
struct ColumnField {
  std::string FieldName;  // exported toCamelCase(ColumnName), identifier characters only
  std::string GormTag;    // buildGormTag(column)
  std::string JsonTag;    // jsonName(ColumnName, FieldName)
  std::string GoType;     // mysqlTypeToGoType(DataType)
  std::string Comment;    // ColumnComment, unchanged

  friend bool operator==(const ColumnField&, const ColumnField&) = default;
};

struct EntryRelations;

// What the configuration says about the files of one database entry.
struct ModelTarget {
  std::string PackageName;   // the entry's package
  std::string ModulePath;    // the Go module that imports core and core/svc from
  std::string Const;         // the database constant in package core
  TeamOptions Options = {};  // what the idiomatic style makes of the entry's team keys
  // The entry's keys and tables, for association fields (Options.Relations);
  // null when they were not read.
  const EntryRelations* Relations = nullptr;
};

// The data of one model file.
struct ModelTemplateData {
  std::string PackageName;           // target.PackageName
  std::string TableName;             // the table name exactly as listed
  std::string StructName;            // exported toCamelCase(TableName), identifier characters only
  std::vector<std::string> Imports;  // core, core/svc, gorm, and "time" if used
  std::vector<ColumnField> Columns;  // one per column, in order
  std::string Const;                 // target.Const
};

}  // namespace tabulon

#endif  // TABULON_MODEL_TEMPLATE_DATA_HPP_
