/*
 * Builds a column's gorm tag piece by piece in a fixed order. Each flag is compared against exact,
 * case-sensitive text, and the name and default go through appendGormSettingValue.
 */
#include "model/classic_gorm_tag.hpp"

#include "model/gorm_setting.hpp"

#include "model/column_extra.hpp"

namespace tabulon {

std::string buildGormTag(const ColumnInfo& col) {
  std::string tag = "column:";
  appendGormSettingValue(tag, col.ColumnName);
  if (col.ColumnKey == "PRI") tag += ";primary_key";
  if (col.Extra == "auto_increment") tag += ";AUTO_INCREMENT";
  if (col.IsNullable == "NO") tag += ";NOT NULL";
  // A valid but empty default adds nothing.
  if (col.ColumnDefault.Valid && !col.ColumnDefault.String.empty()) {
    tag += ";default:";
    appendGormSettingValue(tag, col.ColumnDefault.String);
  }
  // GORM must never write a column the server computes.
  if (isGeneratedColumn(col)) tag += ";->";
  return tag;
}

}  // namespace tabulon
