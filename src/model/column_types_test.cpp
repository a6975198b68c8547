/*
 * Checks that mysqlTypeToGoType maps only a whole type name after lower-casing. Surrounding
 * spaces, a length such as int(11), synonyms like integer or bool, empty text and bytes that are
 * not UTF-8 all fall back to string, while U+0130, which lower-cases to ASCII i here, still gives
 * int or int64.
 */
#include "model/column_types.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(ColumnTypesTest, MapsTheWholeLowerCasedType) {
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {
      {"tinyint", "int"},
      {"smallint", "int"},
      {"mediumint", "int"},
      {"int", "int"},
      {"year", "int"},
      {"bigint", "int64"},
      {"BIGINT", "int64"},
      {"float", "float64"},
      {"double", "float64"},
      {"decimal", "float64"},
      {"date", "time.Time"},
      {"datetime", "time.Time"},
      {"timestamp", "time.Time"},
      {"time", "time.Time"},
      {"TimeStamp", "time.Time"},
      {"binary", "[]byte"},
      {"varbinary", "[]byte"},
      {"blob", "[]byte"},
      {"tinyblob", "[]byte"},
      {"mediumblob", "[]byte"},
      {"longblob", "[]byte"},
      {"bit", "[]byte"},
      {"char", "string"},
      {"varchar", "string"},
      {"text", "string"},
      {"longtext", "string"},
      {"enum", "string"},
      {"set", "string"},
      {"json", "string"},
      {"geometry", "string"},
      {"point", "string"},
      {"integer", "string"},
      {"bool", "string"},
      {"numeric", "string"},
      {" int", "string"},
      {"int ", "string"},
      {"int(11)", "string"},
      {"", "string"},
      {"\u0130NT", "int"},
      {"B\u0130G\u0130NT", "int64"},  // U+0130 lower-cases to ASCII i
      {"\xffint", "string"},
  };
  for (const auto& c : cases) {
    // Nullability never changes the Go type in these cases, so both values expect the same result.
    EXPECT_EQ(mysqlTypeToGoType(c.in, "NO"), c.want) << c.in;
    EXPECT_EQ(mysqlTypeToGoType(c.in, "YES"), c.want) << c.in;
  }
}

}  // namespace
}  // namespace tabulon
