// The value of a model field's gorm struct tag.
#ifndef TABULON_MODEL_CLASSIC_GORM_TAG_HPP_
#define TABULON_MODEL_CLASSIC_GORM_TAG_HPP_

#include <string>

#include "schema/column_info.hpp"

namespace tabulon {

// Joins with ";" (no spaces, nothing trailing): "column:" + ColumnName; then
// "primary_key" when ColumnKey is exactly "PRI"; "AUTO_INCREMENT" when Extra
// is exactly "auto_increment"; "NOT NULL" when IsNullable is exactly "NO";
// "default:" + the default when ColumnDefault is valid and not empty; "->"
// (read only) for a generated column (isGeneratedColumn).
// Example: "column:id;primary_key;AUTO_INCREMENT;NOT NULL".
//
// GORM cuts the tag at every ";" and joins a piece that ends in a backslash
// to the next one, so each ";" inside the name or the default is written
// "\;" and read back as part of the value: the default "0;primaryKey" gives
// "default:0\;primaryKey", never a primaryKey setting. Nothing else is
// quoted or escaped. A value that ends in a backslash would swallow the
// separator after it; checkModelSafety refuses such a default (and any
// column name with a backslash, which no Go identifier holds).
std::string buildGormTag(const ColumnInfo& col);

}  // namespace tabulon

#endif  // TABULON_MODEL_CLASSIC_GORM_TAG_HPP_
