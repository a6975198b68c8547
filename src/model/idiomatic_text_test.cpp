#include "model/idiomatic_text.hpp"

#include <gtest/gtest.h>

#include "support/golden.hpp"

namespace tabulon {
namespace {

ModelTemplateData model(std::vector<ColumnField> columns) {
  return ModelTemplateData{.PackageName = "model",
                           .TableName = "user_info",
                           .StructName = "UserInfo",
                           .Imports = {},
                           .Columns = std::move(columns),
                           .Const = "AppDb"};
}

TEST(IdiomaticTextTest, WritesTheFileAsGofmtWould) {
  const ModelTemplateData data = model({
      {"ID", "column:id;primaryKey", "id", "uint64", "编号"},
      {"NickName", "column:nick_name", "nickName", "*string", " 昵称\r\n第二行 "},
      {"Note", "column:note;default:\"x\"", "note", "*string", ""},
      {"At", "column:at", "at", "*time.Time", "\x01+build x"},
  });
  // Names and comments as the model hands them over; gofmt_layout.go is the
  // file gofmt leaves as it is.
  testing::expectGolden(
      testing::goldenPath("idiomatic", "gofmt_layout.go"),
      renderIdiomaticFile(data, "  Users and\r\n\r\n\ttheir names. \n+build", "zeta/app"));
}

TEST(IdiomaticTextTest, OneFieldTakesSingleSpacesAndNoFieldsAnEmptyStruct) {
  const std::string one =
      renderIdiomaticFile(model({{"ID", "column:id", "id", "int32", "x"}}), "", "example/app");
  EXPECT_NE(one.find("\n\t\"example/app/core\"\n\t\"example/app/core/svc\"\n\t\"gorm.io/gorm\"\n)\n"
                     "\n// UserInfo is a row of table user_info.\ntype UserInfo struct {\n"
                     "\tID int32 `gorm:\"column:id\" json:\"id\"` // x\n}\n"),
            std::string::npos)
      << one;
  const std::string none = renderIdiomaticFile(model({}), "", "example/app");
  EXPECT_NE(none.find("type UserInfo struct {\n}\n"), std::string::npos) << none;
}

}  // namespace
}  // namespace tabulon
