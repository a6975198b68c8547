#include "model/classic_column_types.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// The type table itself is checked against the types a real server reports
// (PipelineTest.DeclaredColumnTypesGetTheGoTypeOfTheirValues); these are the
// ways a data type text can differ from a table entry.
TEST(ColumnTypesTest, MatchesTheWholeLowerCasedText) {
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {
      {"BIGINT", "int64"},
      {"TimeStamp", "time.Time"},
      {"\u0130NT", "int"},  // U+0130 lower-cases to ASCII i
      {"B\u0130G\u0130NT", "int64"},
      {" int", "string"},  // no trimming
      {"int ", "string"},
      {"int(11)", "string"},  // no prefix match
      {"timestamp_x", "string"},
      {"integer", "string"},  // names the server never reports fall back
      {"bool", "string"},
      {"numeric", "string"},
      {"json", "string"},
      {"", "string"},
      {"\xffint", "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(mysqlTypeToGoType(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tabulon
