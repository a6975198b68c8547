/*
 * Builds a column's gorm tag: "column:" and the name, then settings picked by exact matches on
 * key, extra and nullability, the default when there is one, and "->" for generated columns.
 */
#include "model/gorm_tag.hpp"

#include <string_view>

#include "model/column_extra.hpp"

namespace tabulon {
namespace {

void appendSettingValue(std::string& tag, std::string_view value) {
  for (const char c : value) {
    if (c == ';') tag += '\\';
    tag += c;
  }
}

}  // namespace

std::string buildGormTag(const ColumnInfo& col) {
  std::string tag = "column:";
  appendSettingValue(tag, col.ColumnName);
  if (col.ColumnKey == "PRI") tag += ";primary_key";
  if (col.Extra == "auto_increment") tag += ";AUTO_INCREMENT";
  if (col.IsNullable == "NO") tag += ";NOT NULL";
  // A valid but empty default adds no default setting, like a NULL one.
  if (col.ColumnDefault.Valid && !col.ColumnDefault.String.empty()) {
    tag += ";default:";
    appendSettingValue(tag, col.ColumnDefault.String);
  }
  // GORM must never write a column the server computes.
  if (isGeneratedColumn(col)) tag += ";->";
  return tag;
}

}  // namespace tabulon
