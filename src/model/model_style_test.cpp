/*
 * Runs every registered model style over the same fixture tables and checks what the rest of the
 * run relies on. Output must match golden files byte for byte and stay the same across renders,
 * and each style must recognise its own files from their first recognitionBytes. Declared names
 * must lead back to their struct, structNameOf must agree with render, and styles must be found by
 * name.
 */
#include "model/model_style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/file_name.hpp"
#include "support/golden.hpp"

namespace tabulon {
namespace {

// A column with only the fields most tests need; ColumnType, key, extra and default stay empty
// unless set afterwards.
ColumnInfo column(std::string name, std::string data_type, std::string nullable,
                  std::string comment = "") {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = std::move(nullable),
                    .ColumnComment = std::move(comment)};
}

struct Fixture {
  std::string table;
  TableDescription description;
};

// The tables every style has golden files of, each named after the file
// the run gives its table.
std::vector<Fixture> fixtures() {
  // An auto-increment bigint primary key, so each style's handling of keys and integer widths
  // shows in the goldens.
  ColumnInfo id = column("id", "bigint", "NO");
  id.ColumnType = "bigint(20)";
  id.ColumnKey = "PRI";
  id.Extra = "auto_increment";
  ColumnInfo nick = column("nick_name", "varchar", "YES", "昵称");
  nick.ColumnType = "varchar(64)";
  // A time column, a default needing escapes, a comment over three lines.
  ColumnInfo created = column("created_at", "datetime", "NO", "创建时间");
  created.ColumnType = "datetime";
  created.ColumnDefault = {"CURRENT_TIMESTAMP", true};
  // Mixes a CRLF and a bare LF, so the comment's line breaks come in both forms.
  ColumnInfo note = column("note", "text", "YES", "first line\r\nsecond line\nthird line");
  note.ColumnType = "text";
  // The default holds double quotes, a ";" and a backslash, the characters a style's tag writer
  // has to handle.
  note.ColumnDefault = {"'\"a\";b\\c'", true};
  // Three tables: one with a key and a table comment, one with no columns, and one whose
  // mixed-case name tests file and struct naming.
  return {
      {"user_info", {.Columns = {id, nick}, .Comment = "用户信息"}},
      {"empty", {}},
      {"OrderItems", {.Columns = {created, note}}},
  };
}

const ModelTarget kTarget{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};

TEST(ModelStyleTest, EveryStyleWritesItsGoldenFiles) {
  for (const ModelStyle* style : modelStyles()) {
    for (const Fixture& f : fixtures()) {
      SCOPED_TRACE(std::string(style->name()) + " style, table " + f.table);
      const auto model = style->render(f.table, f.description, kTarget);
      ASSERT_TRUE(model.has_value()) << model.error().message;
      // Golden files are named the way the run names the table's model file, so each fixture table
      // name must be one modelFileName accepts.
      const auto file = modelFileName(f.table);
      ASSERT_TRUE(file.has_value());
      testing::expectGolden(testing::goldenPath(std::string(style->name()), *file), model->Text);
      // A second rendering gives the same bytes.
      EXPECT_EQ(style->render(f.table, f.description, kTarget)->Text, model->Text);
    }
  }
}

TEST(ModelStyleTest, EachStyleRecognisesItsOwnFiles) {
  std::vector<ColumnInfo> wide;
  // Two thousand columns make the text longer than modelRecognitionBytes, which the ASSERT_GT
  // below checks, so recognition must work on a cut head.
  for (int i = 0; i < 2000; ++i) {
    wide.push_back(column("c" + std::to_string(i), "datetime", "NO", "a comment"));
  }
  for (const ModelStyle* style : modelStyles()) {
    SCOPED_TRACE(std::string(style->name()) + " style");
    // Each style's need stays within the shared bound, so reading modelRecognitionBytes of a file
    // serves every style.
    EXPECT_LE(style->recognitionBytes(), modelRecognitionBytes());
    for (const Fixture& f : fixtures()) {
      const auto model = style->render(f.table, f.description, kTarget);
      ASSERT_TRUE(model.has_value()) << model.error().message;
      const std::string& text = model->Text;
      const std::string_view head = std::string_view(text).substr(0, style->recognitionBytes());
      EXPECT_TRUE(style->recognises(head)) << f.table;
      EXPECT_TRUE(recognisesModel(head)) << f.table;
    }
    // A long model, cut where check mode stops reading.
    const auto long_model = style->render("wide", {.Columns = wide}, kTarget);
    ASSERT_TRUE(long_model.has_value()) << long_model.error().message;
    const std::string& long_text = long_model->Text;
    ASSERT_GT(long_text.size(), modelRecognitionBytes());
    EXPECT_TRUE(recognisesModel(std::string_view(long_text).substr(0, modelRecognitionBytes())));
    // A plain Go file, an empty file and a bare byte-order mark must not pass as model files.
    for (const std::string text : {"package model\n\nfunc helper() {}\n", "", "\xEF\xBB\xBF"}) {
      EXPECT_FALSE(style->recognises(text)) << text;
    }
  }
}

TEST(ModelStyleTest, EachDeclaredNameLeadsBackToItsStruct) {
  for (const ModelStyle* style : modelStyles()) {
    SCOPED_TRACE(std::string(style->name()) + " style");
    // Every struct whose file declares a name is among structsDeclaring's
    // candidates for it, and no empty name is.
    for (const std::string_view s : {"X", "Config", "GetX", "NewXConfig", "Model"}) {
      const std::vector<std::string> names = style->declaredNames(s);
      EXPECT_NE(std::ranges::find(names, s), names.end()) << s;
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << s;
      for (const std::string& name : names) {
        const auto structs = style->structsDeclaring(name);
        // structsDeclaring may return more candidates than the true ones, so the test only needs s
        // to be among them.
        EXPECT_NE(std::ranges::find(structs, s), structs.end()) << s << " " << name;
        EXPECT_EQ(std::ranges::find(structs, ""), structs.end()) << name;
      }
    }
    // The names a rendered file declares at the top level are its names.
    const Fixture f = fixtures().front();
    const auto model = style->render(f.table, f.description, kTarget);
    ASSERT_TRUE(model.has_value());
    for (const std::string& name : style->declaredNames(model->StructName)) {
      // Top-level declarations start a line, so a newline before "type Name " or "func Name("
      // finds them and passes over methods.
      const bool declared = model->Text.find("\ntype " + name + " ") != std::string::npos ||
                            model->Text.find("\nfunc " + name + "(") != std::string::npos;
      EXPECT_TRUE(declared) << name;
    }
  }
}

// The run tells the names of tables it has not read yet from their names
// alone: what structNameOf says is what render gives, whatever the options.
TEST(ModelStyleTest, StructNameOfATableIsTheOneRenderGives) {
  ColumnInfo id = column("id", "bigint", "NO");
  id.ColumnType = "bigint(20)";
  id.ColumnKey = "PRI";
  const TableDescription description{.Columns = {id}};
  ModelTarget singular = kTarget;
  singular.Options.StructNames = StructNameForm::kSingular;
  // Singular struct names and a rename of the table "renamed" change struct naming, so agreement
  // is checked under these options as well as the defaults.
  singular.Options.Renames = {{.Key = "renamed", .To = "Chosen"}};
  for (const ModelStyle* style : modelStyles()) {
    for (const ModelTarget& target : {kTarget, singular}) {
      for (const std::string_view table :
           {"A", "A__", "a", "user_info", "UserInfo", "order_items", "max-access", "id_",
            "\u00e9t\u00e9", "x y", "renamed", "_1", "\u212a"}) {
        const auto model = style->render(table, description, target);
        // Tables a style refuses are skipped rather than failed, since they declare nothing
        // structNameOf must predict.
        if (!model) continue;  // a name the style refuses declares nothing
        EXPECT_EQ(style->structNameOf(table, target), model->StructName)
            << style->name() << " " << table;
      }
    }
  }
}

TEST(ModelStyleTest, FindsStylesByNameAndTheFirstByDefault) {
  ASSERT_FALSE(modelStyles().empty());
  EXPECT_EQ(findModelStyle(""), modelStyles().front());
  EXPECT_EQ(modelStyles().front()->name(), "classic");
  for (const ModelStyle* style : modelStyles()) EXPECT_EQ(findModelStyle(style->name()), style);
  // Lookup is case-sensitive, and unknown names give nullptr.
  EXPECT_EQ(findModelStyle("Classic"), nullptr);
  EXPECT_EQ(findModelStyle("gofmt"), nullptr);
}

}  // namespace
}  // namespace tabulon
