/*
 * Tests how prepareTemplateData turns a table name, its columns and a target into one file's data,
 * and how buildJsonTag cases a column name. The helpers build nullable columns and a target whose
 * module path prefixes the core imports. Each test compares whole values, so a change to the form
 * of any field shows up.
 */
#include "model/template_data.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Every column starts nullable, so expected gorm tags lack NOT NULL unless a test sets IsNullable
// to "NO", as FillsEveryField does for id.
ColumnInfo typed(std::string name, std::string data_type, std::string comment = "") {
  ColumnInfo col;
  col.ColumnName = std::move(name);
  col.DataType = std::move(data_type);
  col.IsNullable = "YES";
  col.ColumnComment = std::move(comment);
  return col;
}

ModelTarget userTarget() {
  return ModelTarget{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
}

const std::vector<std::string> kBaseImports = {"example/app/core", "example/app/core/svc",
                                               "gorm.io/gorm"};

// By these expectations, "time" is appended after the base imports for datetime, date and TIME in
// any letter case, but not for year or for a type that only starts with timestamp.
TEST(TemplateDataTest, ImportsAddTimeOnlyForTimeTypes) {
  std::vector<std::string> with_time = kBaseImports;
  with_time.push_back("time");
  const struct {
    std::string_view name;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> want;
  } cases[] = {
      {"no columns", {}, kBaseImports},
      {"datetime", {typed("at", "datetime")}, with_time},
      {"time after others", {typed("a", "int"), typed("b", "TIME"), typed("c", "date")}, with_time},
      {"year only", {typed("y", "year")}, kBaseImports},
      {"text types", {typed("a", "varchar"), typed("b", "timestamp_x")}, kBaseImports},
  };
  const ModelTarget target = userTarget();
  for (const auto& c : cases) {
    const ModelTemplateData data = prepareTemplateData("t", c.columns, target);
    EXPECT_EQ(data.Imports, c.want) << c.name;
    EXPECT_EQ(data.Columns.size(), c.columns.size()) << c.name;
  }
}

TEST(TemplateDataTest, FillsEveryField) {
  const ModelTarget target = userTarget();
  std::vector<ColumnInfo> columns = {
      typed("id", "bigint"), typed("nick_name", "varchar", "昵称\nline two"),
      typed("a_b", "int"),   typed("a__b", "int"),
      typed("_x", "int"),
  };
  columns[0].IsNullable = "NO";
  columns[0].ColumnKey = "PRI";
  columns[0].Extra = "auto_increment";
  const ModelTemplateData data = prepareTemplateData("user_info", columns, target);
  EXPECT_EQ(data.PackageName, "model");
  EXPECT_EQ(data.TableName, "user_info");
  EXPECT_EQ(data.StructName, "UserInfo");
  EXPECT_EQ(data.Const, "UserDb");
  // The expected fields show that "a_b" and "a__b" both become AB and aB, with nothing done about
  // the clash, and that a leading underscore gives X for both the field and the json tag.
  const std::vector<ColumnField> want = {
      {"Id", "column:id;primary_key;AUTO_INCREMENT;NOT NULL", "id", "int64", ""},
      {"NickName", "column:nick_name", "nickName", "string", "昵称\nline two"},
      {"AB", "column:a_b", "aB", "int", ""},
      {"AB", "column:a__b", "aB", "int", ""},
      {"X", "column:_x", "X", "int", ""},
  };
  EXPECT_EQ(data.Columns, want);
}

TEST(TemplateDataTest, TableNamesKeepTheirSpelling) {
  const struct {
    std::string_view table;
    std::string want_struct;
  } cases[] = {
      {"OrderItems", "Orderitems"},
      {"user_info", "UserInfo"},
      {"UserInfo", "Userinfo"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // An empty target leaves the module path empty, so the core imports come out as "/core" and
    // "/core/svc"; only underscores split words, so "OrderItems" becomes "Orderitems".
    const ModelTemplateData data = prepareTemplateData(c.table, {}, ModelTarget{});
    EXPECT_EQ(data.TableName, c.table) << c.table;
    EXPECT_EQ(data.StructName, c.want_struct) << c.table;
    EXPECT_EQ(data.Imports, (std::vector<std::string>{"/core", "/core/svc", "gorm.io/gorm"}))
        << c.table;
  }
}

TEST(TemplateDataTest, JsonTagIsLowerCamelCase) {
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {{"nick_name", "nickName"}, {"ID", "id"}, {"_id", "Id"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(buildJsonTag(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tabulon
