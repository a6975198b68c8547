// The value of a model field's gorm struct tag.
#ifndef TABULON_MODEL_GORM_TAG_HPP_
#define TABULON_MODEL_GORM_TAG_HPP_

#include <string>

#include "schema/column_info.hpp"

namespace tabulon {

// Joins with ";" (no spaces, nothing trailing): "column:" + ColumnName; then
// "primary_key" when ColumnKey is exactly "PRI"; "AUTO_INCREMENT" when Extra
// is exactly "auto_increment"; "NOT NULL" when IsNullable is exactly "NO";
// "default:" + the default when ColumnDefault is valid and not empty. Texts
// are copied unchanged, without quoting or escaping.
// Example: "column:id;primary_key;AUTO_INCREMENT;NOT NULL".
std::string buildGormTag(const ColumnInfo& col);

}  // namespace tabulon

#endif  // TABULON_MODEL_GORM_TAG_HPP_
