/*
 * Maps a column's data type to a Go type by lower-casing it and scanning a fixed table of 28 names
 * for an exact, whole-text match. Any other text falls back to "string".
 */
#include "model/classic_column_types.hpp"

#include <array>
#include <utility>

#include "text/unicode.hpp"

namespace tabulon {
namespace {

// Text types map to "string" like every unknown type; they are listed so the
// table shows every type the model knows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kGoTypes = {{
    {"tinyint", "int"},       {"smallint", "int"},       {"mediumint", "int"},
    {"int", "int"},           {"year", "int"},           {"bigint", "int64"},
    {"float", "float64"},     {"double", "float64"},     {"decimal", "float64"},
    {"date", "time.Time"},    {"datetime", "time.Time"}, {"timestamp", "time.Time"},
    {"time", "time.Time"},    {"binary", "[]byte"},      {"varbinary", "[]byte"},
    {"blob", "[]byte"},       {"tinyblob", "[]byte"},    {"mediumblob", "[]byte"},
    {"longblob", "[]byte"},   {"bit", "[]byte"},         {"char", "string"},
    {"varchar", "string"},    {"text", "string"},        {"tinytext", "string"},
    {"mediumtext", "string"}, {"longtext", "string"},    {"enum", "string"},
    {"set", "string"},
}};

// This is returned for any type absent from kGoTypes, which gives the listed text types the same
// result as an unknown type.
constexpr std::string_view kFallbackType = "string";

}  // namespace

// Example: "TimeStamp" lower-cases to "timestamp" and finds "time.Time". "int(11)" and " int"
// match no entry and return "string", since nothing is trimmed or cut.
std::string mysqlTypeToGoType(std::string_view mysqlType) {
  const std::string lower = lowerCaseText(mysqlType);
  for (const auto& [data_type, go_type] : kGoTypes) {
    if (lower == data_type) return std::string(go_type);
  }
  return std::string(kFallbackType);
}

}  // namespace tabulon
