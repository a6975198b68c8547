#include "model/classic_template_data.hpp"
#include "model/template_data.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

ColumnInfo typed(std::string name, std::string data_type, std::string comment = "") {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = "YES",
                    .ColumnComment = std::move(comment)};
}

ModelTarget userTarget() {
  return ModelTarget{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
}

const std::vector<std::string> kBaseImports = {"example/app/core", "example/app/core/svc",
                                               "gorm.io/gorm"};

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
      typed("_x", "int"),    typed("ID", "int"),
  };
  columns[0].IsNullable = "NO";
  columns[0].ColumnKey = "PRI";
  columns[0].Extra = "auto_increment";
  const ModelTemplateData data = prepareTemplateData("user_info", columns, target);
  EXPECT_EQ(data.PackageName, "model");
  EXPECT_EQ(data.TableName, "user_info");
  EXPECT_EQ(data.StructName, "UserInfo");
  EXPECT_EQ(data.Const, "UserDb");
  const std::vector<ColumnField> want = {
      {"Id", "column:id;primary_key;AUTO_INCREMENT;NOT NULL", "id", "int64", ""},
      {"NickName", "column:nick_name", "nickName", "string", "昵称\nline two"},
      {"AB", "column:a_b", "aB", "int", ""},
      {"AB", "column:a__b", "aB", "int", ""},
      {"X", "column:_x", "X", "int", ""},
      {"Id", "column:ID", "id", "int", ""},
  };
  EXPECT_EQ(data.Columns, want);
}

// Go exports a name only when its first character is an upper-case letter;
// GORM ignores the other fields, so those names get an "X" in front. The
// characters a Go identifier cannot hold are dropped after the camel case has
// title-cased the letter that follows them. The tags keep the real column
// name, the JSON name stays the camel case.
TEST(TemplateDataTest, NamesBecomeExportedGoIdentifiers) {
  const struct {
    std::string_view name;
    std::string want_struct;  // as table name
    std::string want_field;   // as column name
    std::string want_json;
  } cases[] = {
      {"user_id", "UserId", "UserId", "userId"},
      {"UserInfo", "Userinfo", "Userinfo", "userinfo"},
      {"état", "État", "État", "état"},             // é title-cases to É
      {"名称_id", "X名称Id", "X名称Id", "名称Id"},  // 名称_id
      {"2fa", "X2fa", "X2fa", "2fa"},
      {"ǆa_b", "XǅaB", "XǅaB", "ǆaB"},  // title-case digraph ǅ is no Lu
      {"_", "X", "X", ""},
      {"", "X", "X", ""},
      {"ẞ_x", "XßX", "XßX", "ßX"},  // ß has no title form
      {"max-access", "MaxAccess", "MaxAccess", "max-access"},
      {"reply-to", "ReplyTo", "ReplyTo", "reply-to"},
      {"order item_no", "OrderItemNo", "OrderItemNo", "orderitemNo"},
      {"a.b_c.d", "ABCD", "ABCD", "a.bC.D"},
      {"price$", "Price", "Price", "price$"},
      {"#tag", "Tag", "Tag", "#tag"},
      {"-2fa", "X2fa", "X2fa", "-2fa"},
      {"a\u2013b", "Ab", "Ab", "a\u2013b"},                          // an en dash starts no word
      {"e\u0301t\u00e9", "Et\u00e9", "Et\u00e9", "e\u0301t\u00e9"},  // a mark is no letter
      {"--", "X", "X", "--"},
  };
  for (const auto& c : cases) {
    const ModelTemplateData data =
        prepareTemplateData(c.name, {typed(std::string(c.name), "int")}, userTarget());
    EXPECT_EQ(data.TableName, c.name) << c.name;
    EXPECT_EQ(data.StructName, c.want_struct) << c.name;
    ASSERT_EQ(data.Columns.size(), 1u);
    EXPECT_EQ(data.Columns[0].FieldName, c.want_field) << c.name;
    EXPECT_EQ(data.Columns[0].JsonTag, c.want_json) << c.name;
    EXPECT_EQ(data.Columns[0].GormTag, "column:" + std::string(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace tabulon
