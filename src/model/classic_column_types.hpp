// The Go type of a model field, from the column's data type alone.
#ifndef TABULON_MODEL_CLASSIC_COLUMN_TYPES_HPP_
#define TABULON_MODEL_CLASSIC_COLUMN_TYPES_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Looks the lower-cased `mysqlType` (ColumnInfo::DataType, lower-cased as
// the name converters do) up as a whole text in a fixed table: integer types
// and year give "int", bigint "int64", float/double/decimal "float64",
// date/datetime/timestamp/time "time.Time", binary types and bit "[]byte",
// anything else "string". Nullability plays no part: a nullable column gets
// the same type as a non-null one.
std::string mysqlTypeToGoType(std::string_view mysqlType);

}  // namespace tabulon

#endif  // TABULON_MODEL_CLASSIC_COLUMN_TYPES_HPP_
