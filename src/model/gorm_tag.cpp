#include "model/gorm_tag.hpp"

namespace tabulon {

std::string buildGormTag(const ColumnInfo& col) {
  std::string tag = "column:" + col.ColumnName;
  if (col.ColumnKey == "PRI") tag += ";primary_key";
  if (col.Extra == "auto_increment") tag += ";AUTO_INCREMENT";
  if (col.IsNullable == "NO") tag += ";NOT NULL";
  if (col.ColumnDefault.Valid && !col.ColumnDefault.String.empty()) {
    tag += ";default:";
    tag += col.ColumnDefault.String;
  }
  return tag;
}

}  // namespace tabulon
