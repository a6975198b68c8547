/*
 * Maps a column's DataType and ColumnType to the Go type an idiomatic-style field holds it in.
 * idiomaticGoType lower-cases both texts and returns bool for a width-one tinyint. Otherwise it
 * scans kTypes for the first row whose data_type matches, and takes the row's unsigned name when
 * ColumnType carries the word unsigned or zerofill. Types without a row fall to kFallback.
 */
#include "model/idiomatic_types.hpp"

#include <array>
#include <string>

#include "text/unicode.hpp"

namespace tabulon {
namespace {

// One row of the lookup: signed_type is the answer unless unsigned_name is set and ColumnType
// marks the column unsigned.
struct TypeRow {
  std::string_view data_type;
  GoFieldType signed_type;
  std::string_view unsigned_name;  // empty: signedness plays no part
};

constexpr std::array<TypeRow, 32> kTypes = {{
    {"tinyint", {"int8", GoKind::kInt}, "uint8"},
    {"smallint", {"int16", GoKind::kInt}, "uint16"},
    {"mediumint", {"int32", GoKind::kInt}, "uint32"},
    {"int", {"int32", GoKind::kInt}, "uint32"},
    {"bigint", {"int64", GoKind::kInt}, "uint64"},
    {"year", {"int16", GoKind::kInt}, ""},
    {"float", {"float32", GoKind::kFloat}, ""},
    {"double", {"float64", GoKind::kFloat}, ""},
    {"date", {"time.Time", GoKind::kTime}, ""},
    {"datetime", {"time.Time", GoKind::kTime}, ""},
    {"timestamp", {"time.Time", GoKind::kTime}, ""},
    {"binary", {"[]byte", GoKind::kBytes}, ""},
    {"varbinary", {"[]byte", GoKind::kBytes}, ""},
    {"blob", {"[]byte", GoKind::kBytes}, ""},
    {"tinyblob", {"[]byte", GoKind::kBytes}, ""},
    {"mediumblob", {"[]byte", GoKind::kBytes}, ""},
    {"longblob", {"[]byte", GoKind::kBytes}, ""},
    {"bit", {"[]byte", GoKind::kBytes}, ""},
    {"geometry", {"[]byte", GoKind::kBytes}, ""},
    {"point", {"[]byte", GoKind::kBytes}, ""},
    {"linestring", {"[]byte", GoKind::kBytes}, ""},
    {"polygon", {"[]byte", GoKind::kBytes}, ""},
    {"multipoint", {"[]byte", GoKind::kBytes}, ""},
    {"multilinestring", {"[]byte", GoKind::kBytes}, ""},
    {"multipolygon", {"[]byte", GoKind::kBytes}, ""},
    {"geometrycollection", {"[]byte", GoKind::kBytes}, ""},
    {"geomcollection", {"[]byte", GoKind::kBytes}, ""},
    // Exact decimals, and times whose range is not a time of day, keep the
    // server's text.
    {"decimal", {"string", GoKind::kString}, ""},
    {"time", {"string", GoKind::kString}, ""},
    {"char", {"string", GoKind::kString}, ""},
    {"varchar", {"string", GoKind::kString}, ""},
    {"json", {"string", GoKind::kString}, ""},
}};

constexpr GoFieldType kFallback = {"string", GoKind::kString};

// Whether `word` stands in `text` as a whole space-separated word: "int(10) unsigned" holds
// "unsigned" but "unsignedx" does not. A match that fails the boundary test moves the search on by
// one byte.
bool hasWord(std::string_view text, std::string_view word) {
  for (std::size_t pos = text.find(word); pos != std::string_view::npos;
       pos = text.find(word, pos + 1)) {
    const bool starts = pos == 0 || text[pos - 1] == ' ';
    const std::size_t end = pos + word.size();
    if (starts && (end == text.size() || text[end] == ' ')) return true;
  }
  return false;
}

}  // namespace

GoFieldType idiomaticGoType(const ColumnInfo& col) {
  const std::string data_type = lowerCaseText(col.DataType);
  const std::string column_type = lowerCaseText(col.ColumnType);
  // Matches "tinyint(1)" alone or followed by attributes, so "tinyint(1) unsigned" still gives
  // bool while "tinyint(4)" does not.
  const bool width_one = column_type == "tinyint(1)" || column_type.starts_with("tinyint(1) ");
  if (data_type == "tinyint" && width_one) {
    return {"bool", GoKind::kBool};
  }
  for (const TypeRow& row : kTypes) {
    if (row.data_type != data_type) continue;
    // Rows with an empty unsigned_name ignore the markers: "year(4) unsigned" stays int16, while
    // "bigint(20) unsigned" gives uint64.
    if (!row.unsigned_name.empty() &&
        (hasWord(column_type, "unsigned") || hasWord(column_type, "zerofill"))) {
      return {row.unsigned_name, GoKind::kUint};
    }
    return row.signed_type;
  }
  // Data types without a row, such as text, enum and set, end here as string.
  return kFallback;
}

}  // namespace tabulon
