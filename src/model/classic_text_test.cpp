/*
 * Tests renderModelFile against golden Go files under tests/golden/classic, checks how a field
 * comment is split into comment lines and cleaned, and checks that isGeneratedModel accepts every
 * rendered model whose imports hold the GORM path and rejects near misses. The helpers build
 * ColumnInfo rows and pass them through prepareTemplateData with one fixed ModelTarget, so every
 * model here has package "model" and constant "UserDb". writeModelFile adds a round trip through
 * writeWholeFile, so the bytes on disk can be compared with the rendered text.
 */
#include "model/classic_text.hpp"
#include "model/classic_template_data.hpp"
#include "output/whole_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::readFile;
using testing::TempDir;

// Only these four fields are set; callers assign ColumnKey, Extra or ColumnDefault afterwards when
// a case needs them.
ColumnInfo column(std::string name, std::string data_type, std::string nullable,
                  std::string comment = "") {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = std::move(nullable),
                    .ColumnComment = std::move(comment)};
}

// Renders and writes in one step; WritesTheGoldenFiles calls it twice on the same path to show
// that rewriting gives identical bytes.
Result<void> writeModelFile(const std::string& path, const ModelTemplateData& data) {
  return writeWholeFile(path, renderModelFile(data));
}

// Every model in these tests shares this target, so the golden text depends only on the table name
// and the columns.
ModelTemplateData modelOf(std::string_view table, const std::vector<ColumnInfo>& columns) {
  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
  return prepareTemplateData(table, columns, target);
}

// A non-null auto-increment primary key, whose gorm tag gathers primary_key, AUTO_INCREMENT and
// NOT NULL, beside a nullable column with a one-line comment.
ModelTemplateData userInfo() {
  ColumnInfo id = column("id", "bigint", "NO");
  id.ColumnKey = "PRI";
  id.Extra = "auto_increment";
  return modelOf("user_info", {id, column("nick_name", "varchar", "YES", "昵称")});
}

// The datetime column brings in the time import; note's default holds a quote, double quotes, a
// semicolon and a backslash, and its comment mixes a CRLF and an LF break.
ModelTemplateData orderItems() {
  ColumnInfo created = column("created_at", "datetime", "NO", "创建时间");
  created.ColumnDefault = {"CURRENT_TIMESTAMP", true};
  ColumnInfo note = column("note", "text", "YES", "first line\r\nsecond line\nthird line");
  note.ColumnDefault = {"'\"a\";b\\c'", true};
  return modelOf("OrderItems", {created, note});
}

// TABULON_SOURCE_DIR locates the source tree; the ASSERT below treats an empty result as a missing
// golden file.
std::string golden(const std::string& name) {
  return readFile(std::string(TABULON_SOURCE_DIR) + "/tests/golden/classic/" + name);
}

TEST(ModelTextTest, WritesTheGoldenFiles) {
  const struct {
    std::string name;
    ModelTemplateData data;
  } cases[] = {
      {"user_info.go", userInfo()},
      {"empty.go", modelOf("empty", {})},
      // A time column, a default needing escapes, a comment over three lines.
      {"order_items.go", orderItems()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string want = golden(c.name);
    ASSERT_FALSE(want.empty()) << c.name;
    EXPECT_EQ(renderModelFile(c.data), want) << c.name;
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(writeModelFile(path, c.data).has_value()) << c.name;
    EXPECT_EQ(readFile(path), want) << c.name;
    // A second run gives the same bytes.
    ASSERT_TRUE(writeModelFile(path, c.data).has_value()) << c.name;
    EXPECT_EQ(readFile(path), want) << c.name;
  }
}

// Each case renders one column x with the given comment and compares the text after the field's
// closing backquote, so every expected line starts with the space from the field template, and
// each line break shows up as "\n\t// ".
TEST(ModelTextTest, CommentLinesStayComments) {
  const struct {
    std::string comment;
    std::string want_line;  // the field's text after the closing backquote
  } cases[] = {
      {"", " \n"},
      {"one", " // one\n"},
      {"a\nb", " // a\n\t// b\n"},
      {"a\r\nb", " // a\n\t// b\n"},
      {"a\rb", " // a\rb\n"},  // a lone carriage return ends no Go comment
      {"\n", " // \n\t// \n"},
      {"a\n\nb\r\n", " // a\n\t// \n\t// b\n\t// \n"},
      // What Go cannot read in a file becomes U+FFFD.
      {std::string("a\0b", 3), " // a\uFFFDb\n"},
      {"\xEF\xBB\xBF"
       "a\n\xEF\xBB\xBF",
       " // \uFFFDa\n\t// \uFFFD\n"},
      {"a\xff\xe6\x98\n\xed\xa0\x80", " // a\uFFFD\uFFFD\uFFFD\n\t// \uFFFD\uFFFD\uFFFD\n"},
      {"\uFFFD\u2028\u2029\u202e\x01", " // \uFFFD\u2028\u2029\u202e\x01\n"},
      // A line go vet would take for a build constraint loses its "+".
      {"+build linux", " // \uFFFDbuild linux\n"},
      {"x\n \u00a0+build\t", " // x\n\t//  \u00a0\uFFFDbuild\t\n"},
      {"+build", " // \uFFFDbuild\n"},
      {"+buildx", " // +buildx\n"},
      {"a +build b", " // a +build b\n"},
      {"//go:build linux", " // //go:build linux\n"},
  };
  for (const auto& c : cases) {
    const std::string text = renderModelFile(modelOf("t", {column("x", "int", "YES", c.comment)}));
    const std::string field = "\tX int `gorm:\"column:x\" json:\"x\"`";
    const std::size_t at = text.find(field);
    ASSERT_NE(at, std::string::npos) << c.comment;
    const std::size_t rest = at + field.size();
    // Two extra characters are compared so that "}\n" proves the comment ended the last field line
    // and nothing else followed it.
    EXPECT_EQ(text.substr(rest, c.want_line.size() + 2), c.want_line + "}\n") << c.comment;
  }
}

// An empty Const and an empty import list still render: the placeholders expand to nothing,
// leaving "core.," and an import block with no lines.
TEST(ModelTextTest, PlainFieldsOfTheTemplate) {
  ModelTemplateData data = modelOf("t", {});
  data.Const = "";
  data.Imports.clear();
  const std::string text = renderModelFile(data);
  EXPECT_NE(text.find("\t\tDb:    core.,\n"), std::string::npos);
  EXPECT_NE(text.find("import (\n)\n"), std::string::npos);
}

TEST(ModelTextTest, EveryRenderedModelIsRecognisedAsOne) {
  // Each subset of the imports, in the renderer's order; the ones without
  // the GORM import are no model tabulon writes.
  const std::vector<std::string> all = {"example/app/core", "example/app/core/svc",
                                        std::string(kGormImportPath), "time"};
  for (const bool with_columns : {false, true}) {
    ModelTemplateData data = with_columns ? orderItems() : modelOf("empty", {});
    // Bit i of mask keeps all[i], and bit 2 (value 4) is the GORM path. For example, mask 5 keeps
    // the core and GORM paths and must be recognised, while mask 3 keeps core and svc and must
    // not.
    for (unsigned mask = 0; mask < 16; ++mask) {
      data.Imports.clear();
      for (unsigned i = 0; i < all.size(); ++i) {
        if (mask & (1u << i)) data.Imports.push_back(all[i]);
      }
      const std::string text = renderModelFile(data);
      EXPECT_EQ(isGeneratedModel(text), (mask & 4u) != 0) << text;
      // The struct line is enough.
      const std::size_t struct_line = text.find(" struct {\n") + 10;
      EXPECT_EQ(isGeneratedModel(text.substr(0, struct_line)), (mask & 4u) != 0) << text;
      EXPECT_FALSE(isGeneratedModel(text.substr(0, struct_line - 1))) << text;
    }
  }
  // A long model cut where check mode stops reading.
  std::vector<ColumnInfo> columns(2000, column("c", "datetime", "NO"));
  const std::string wide = renderModelFile(modelOf("wide", columns));
  EXPECT_TRUE(isGeneratedModel(std::string_view(wide).substr(0, kGeneratedModelHeadBytes)));

  const std::string model = golden("user_info.go");
  // Each text breaks a single piece: no import block, an import block not followed by the model
  // comment, a byte-order mark before the package clause, a leading comment, a struct name that no
  // longer starts the model comment, and empty input.
  const std::string not_models[] = {
      "package model\n\nfunc helper() {}\n",
      "package model\n\nimport (\n\t\"gorm.io/gorm\"\n)\n\ntype T struct {\n}\n",
      "\xEF\xBB\xBF" + model,
      "// Code generated elsewhere.\n" + model,
      std::regex_replace(model, std::regex("type UserInfo struct"), "type Other struct"),
      "",
  };
  for (const std::string& text : not_models) EXPECT_FALSE(isGeneratedModel(text)) << text;
}

}  // namespace
}  // namespace tabulon
