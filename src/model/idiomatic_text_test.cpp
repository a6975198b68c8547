/*
 * Checks the Go file text renderIdiomaticFile writes against gofmt's layout: a golden file for a
 * mixed table, the spacing of one field and of none, the quotes doc comments take, comments moved
 * above fields whose tags are too wide, and associations and notes after the columns.
 */
#include "model/idiomatic_text.hpp"

#include <gtest/gtest.h>

#include "support/golden.hpp"

namespace tabulon {
namespace {

// ColumnField is given as field name, gorm tag, json tag, Go type, comment, the order the
// association below uses too.
ModelTemplateData model(std::vector<ColumnField> columns) {
  return ModelTemplateData{.PackageName = "model",
                           .TableName = "user_info",
                           .StructName = "UserInfo",
                           .Imports = {},
                           .Columns = std::move(columns),
                           .Const = "AppDb"};
}

// The \x01 comment becomes a space and is trimmed, so the field's comment reads "+build x".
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
  // One field makes name and type widths their own length plus one, so every gap is a single
  // space; default options emit the core, svc and gorm imports.
  const std::string one =
      renderIdiomaticFile(model({{"ID", "column:id", "id", "int32", "x"}}), "", "example/app");
  EXPECT_NE(one.find("\n\t\"example/app/core\"\n\t\"example/app/core/svc\"\n\t\"gorm.io/gorm\"\n)\n"
                     "\n// UserInfo is a row of table user_info.\ntype UserInfo struct {\n"
                     "\tID int32 `gorm:\"column:id\" json:\"id\"` // x\n}\n"),
            std::string::npos)
      << one;
  // With no lines, appendFields never enters its loop, so the struct body is empty.
  const std::string none = renderIdiomaticFile(model({}), "", "example/app");
  EXPECT_NE(none.find("type UserInfo struct {\n}\n"), std::string::npos) << none;
}

// The table comment goes through docCommentText and gets curly quotes, while the field's comment
// beside its tag keeps the quotes as given.
TEST(IdiomaticTextTest, DocCommentsHoldTheQuotesGofmtWouldWrite) {
  const std::string file = renderIdiomaticFile(
      model({{"A", "column:a", "a", "int32", "it''s ``x``"}}), "it''s ``x'' ```sql``` '''", "m");
  EXPECT_NE(file.find("// it\u201Ds \u201Cx\u201D ```sql``` \u201D'\ntype UserInfo struct {\n"
                      "\tA int32 `gorm:\"column:a\" json:\"a\"` // it''s ``x``\n"),
            std::string::npos)
      << file;
}

// A tag too wide to sit beside a comment puts the comment above its field,
// which starts a new run of aligned fields, so that the long tag pads no
// other line: the file grows with the metadata, not with its product.
TEST(IdiomaticTextTest, ACommentBesideAWideTagGoesAboveItsField) {
  // At 300 bytes the tag exceeds 256, so y goes above Bb and splits the fields into [A] and [Bb,
  // C]; Bb and C align to widths 3 and 8, and C's tag gets one space because no neighbour has a
  // comment beside it.
  const std::string wide(300, 'w');
  const std::string file = renderIdiomaticFile(model({{"A", "column:a", "a", "int32", "x"},
                                                      {"Bb", wide, "bb", "*string", "y"},
                                                      {"C", "column:c", "c", "int64", "z"}}),
                                               "", "m");
  EXPECT_NE(file.find("\tA int32 `gorm:\"column:a\" json:\"a\"` // x\n"
                      "\t// y\n"
                      "\tBb *string `gorm:\"" +
                      wide +
                      "\" json:\"bb\"`\n"
                      "\tC  int64   `gorm:\"column:c\" json:\"c\"` // z\n}\n"),
            std::string::npos)
      << file;

  // Long's 40000-byte tag puts its comment above, so the thousand later fields align only to their
  // own short tags and the file stays under 150000 bytes.
  std::vector<ColumnField> many = {{"Long", std::string(40000, 'd'), "long", "*string", "c"}};
  for (int i = 0; i < 1000; ++i) {
    many.push_back({"F" + std::to_string(i), "column:f", "f", "int32", "c"});
  }
  EXPECT_LT(renderIdiomaticFile(model(many), "", "m").size(), 150'000U);
}
}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

TEST(IdiomaticTextTest, AssociationsAlignWithTheColumnsAndNotesStayCommentLines) {
  // The newline in the comment becomes a space: "foreign key fk x".
  const ColumnField association{"Orders", "foreignKey:UserID;references:ID", "orders,omitempty",
                                "[]Orders", "foreign key fk\nx"};
  const std::string note = "Foreign key a\n+build (x) references b.c (y): no field.";
  // Handles is off and no column uses time, so the file has no import block and no Config or Model
  // functions, and ID pads to Orders' widths of 7 and 9.
  const std::string text =
      renderIdiomaticFile(model({{"ID", "column:id", "id", "int32", ""}}), "Users.", "example/app",
                          {.Handles = false}, std::span(&association, 1), std::span(&note, 1));
  EXPECT_EQ(text.substr(text.find("// UserInfo is")),
            "// UserInfo is a row of table user_info.\n// Users.\n"
            "// Foreign key a +build (x) references b.c (y): no field.\n"
            "type UserInfo struct {\n"
            "\tID     int32    `gorm:\"column:id\" json:\"id\"`\n"
            "\tOrders []Orders `gorm:\"foreignKey:UserID;references:ID\" "
            "json:\"orders,omitempty\"` // foreign key fk x\n}\n\n"
            "// TableName returns the name of the table that GORM reads and writes for "
            "UserInfo.\nfunc (UserInfo) TableName() string {\n\treturn \"user_info\"\n}\n");
}

}  // namespace
}  // namespace tabulon
