// The exact Go type of a column in the idiomatic style.
#ifndef TABULON_MODEL_IDIOMATIC_TYPES_HPP_
#define TABULON_MODEL_IDIOMATIC_TYPES_HPP_

#include <string_view>

#include "schema/column_info.hpp"

namespace tabulon {

// What GORM makes of a field's type, which decides how a default is read.
enum class GoKind { kBool, kInt, kUint, kFloat, kString, kTime, kBytes };

struct GoFieldType {
  std::string_view Name;  // "int32", "*" not included
  GoKind Kind;
};

// The type that holds every value of the column without loss, from
// DataType (lower-cased) and, for the integers, ColumnType: tinyint,
// smallint, mediumint, int, bigint give int8, int16, int32, int32, int64,
// or uint8 ... uint64 when ColumnType says "unsigned" or "zerofill";
// tinyint(1) gives bool; year int16; float float32, double float64;
// decimal, time, the character and text types, enum, set, json and any
// unknown type string; date, datetime, timestamp time.Time; the binary
// types, bit and the geometry types []byte.
GoFieldType idiomaticGoType(const ColumnInfo& col);

}  // namespace tabulon

#endif  // TABULON_MODEL_IDIOMATIC_TYPES_HPP_
