// The idiomatic model and file under a team's options: type overrides,
// json tag forms and files without the handle functions.
#include <gtest/gtest.h>

#include "model/idiomatic_model.hpp"
#include "model/idiomatic_names.hpp"
#include "model/idiomatic_style.hpp"
#include "model/idiomatic_text.hpp"
#include "model/json_name.hpp"
#include "model/team_key_match.hpp"
#include "model/type_override.hpp"

namespace tabulon {
namespace {

ColumnInfo column(std::string name, std::string type, std::string nullable, NullableText def = {}) {
  std::string data_type = type.substr(0, type.find_first_of("( "));
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = std::move(nullable),
                    .ColumnDefault = std::move(def),
                    .ColumnType = std::move(type)};
}

const TypeOverride kDecimal{"decimal", "decimal.Decimal", "github.com/shopspring/decimal",
                            "decimal.NullDecimal"};
const TypeOverride kFlag{"tinyint(1)", "Flag", "", ""};
const TypeOverride kRaw{"orders.meta", "json.RawMessage", "encoding/json", ""};
const TypeOverride kDeleted{"orders.deleted_at", "gorm.DeletedAt", "gorm.io/gorm", ""};
const TypeOverride kJsonText{"json", "string", "", ""};

TEST(TeamModelTest, OverridesGoByColumnBeforeTypeAndKeepNilForNullAndDefaults) {
  struct Case {
    ColumnInfo col;
    std::string type;
    std::string tag;
  };
  const Case cases[] = {
      {column("total", "decimal(10,2)", "NO"), "decimal.Decimal", "column:total;not null"},
      {column("tip", "decimal(10,2)", "YES"), "decimal.NullDecimal", "column:tip"},
      // GORM cannot read a default as a decimal.Decimal: the server applies it.
      {column("fee", "decimal(10,2)", "NO", {"1.50", true}), "*decimal.Decimal",
       "column:fee;not null;default:(-)"},
      {column("paid", "TINYINT(1)", "NO"), "Flag", "column:paid;not null"},
      {column("small", "tinyint(4)", "NO"), "int8", "column:small;not null"},
      // The column override wins over the type override "json".
      {column("meta", "json", "YES"), "*json.RawMessage", "column:meta"},
      {column("extra", "json", "YES"), "*string", "column:extra"},
      // gorm.DeletedAt holds NULL itself: no pointer, or soft delete stops.
      {column("deleted_at", "datetime", "YES"), "gorm.DeletedAt", "column:deleted_at"},
  };
  TableDescription table;
  for (const Case& c : cases) table.Columns.push_back(c.col);
  ModelTarget target{.PackageName = "m", .ModulePath = "x/app", .Const = "Db"};
  target.Options.Types = {kJsonText, kDecimal, kFlag, kRaw, kDeleted};
  const IdiomaticModel model = prepareIdiomaticModel("orders", table, target);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(model.Data.Columns[i].GoType, cases[i].type) << cases[i].col.ColumnName;
    EXPECT_EQ(model.Data.Columns[i].GormTag, cases[i].tag) << cases[i].col.ColumnName;
  }
  EXPECT_EQ(model.Data.Imports, (std::vector<std::string>{"github.com/shopspring/decimal",
                                                          "encoding/json", "gorm.io/gorm"}));
  // The key "table.column" matches that table only, by the exact names.
  EXPECT_FALSE(overrideMatches("orders.meta", "orders2", column("meta", "json", "YES")));
  EXPECT_FALSE(overrideMatches("orders.meta", "orders", column("Meta", "json", "YES")));
  EXPECT_TRUE(overrideMatches("a.b.c", "a.b", column("c", "json", "YES")));
}

TEST(TeamModelTest, JsonTagFormsNameTheColumnSafely) {
  struct Case {
    std::string column;
    std::string camel, snake, as_column;
  };
  const Case cases[] = {
      {"user_id", "userId", "user_id", "user_id"},
      {"orderID", "orderID", "order_id", "orderID"},
      {"HTTPServer", "hTTPServer", "http_server", "HTTPServer"},
      {"Order Date", "orderDate", "order_date", "OrderDate"},
      {"a,b\"c`d\\e", "abcde", "a_b_c_d_e", "abcde"},
      {"-", "F", "", "F"},
      {"名前_x", "名前X", "名前_x", "名前_x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonTagName(JsonTagForm::kCamel, c.column, "F"), jsonName(c.column, "F"));
    EXPECT_EQ(jsonTagName(JsonTagForm::kSnake, c.column, "F"), c.snake) << c.column;
    EXPECT_EQ(jsonTagName(JsonTagForm::kColumn, c.column, "F"), c.as_column) << c.column;
  }
}

TEST(TeamModelTest, AFileWithoutHandlesHoldsTheModelAndTableNameOnly) {
  ModelTemplateData data{.PackageName = "m",
                         .TableName = "orders",
                         .StructName = "Orders",
                         .Imports = {"github.com/shopspring/decimal", "encoding/json"},
                         .Columns = {{"Total", "column:total", "", "decimal.Decimal", ""},
                                     {"Meta", "column:meta", "", "*json.RawMessage", ""},
                                     {"At", "column:at", "", "*time.Time", ""},
                                     {"Stamp", "column:stamp", "", "mytime.Stamp", ""}},
                         .Const = ""};
  const TeamOptions options{.Handles = false, .JsonTags = JsonTagForm::kNone};
  EXPECT_EQ(renderIdiomaticFile(data, "", "", options),
            "// Code generated by tabulon. DO NOT EDIT.\n\npackage m\n\nimport (\n"
            "\t\"encoding/json\"\n\t\"time\"\n\n\t\"github.com/shopspring/decimal\"\n)\n\n"
            "// Orders is a row of table orders.\ntype Orders struct {\n"
            "\tTotal decimal.Decimal  `gorm:\"column:total\"`\n"
            "\tMeta  *json.RawMessage `gorm:\"column:meta\"`\n"
            "\tAt    *time.Time       `gorm:\"column:at\"`\n"
            "\tStamp mytime.Stamp     `gorm:\"column:stamp\"`\n}\n\n"
            "// TableName returns the name of the table that GORM reads and writes for Orders.\n"
            "func (Orders) TableName() string {\n\treturn \"orders\"\n}\n");
  // Nothing to import: no import block at all.
  data.Imports.clear();
  data.Columns = {{"N", "column:n", "n", "int32", ""}};
  const std::string bare = renderIdiomaticFile(data, "", "", {.Handles = false});
  EXPECT_EQ(bare.find("import"), std::string::npos) << bare;
  EXPECT_NE(bare.find("`gorm:\"column:n\" json:\"n\"`"), std::string::npos) << bare;
}

// A rename wins over the singular form; a column's rename names exactly
// that column of that table; the singular form never touches fields.
TEST(TeamModelTest, RenamesAndSingularNamesComeFromTheNamingFunctions) {
  const TeamOptions options{
      .StructNames = StructNameForm::kSingular,
      .Renames = {{"orders", "Purchase"}, {"orders.usr_id", "UserID"}, {"a.b.c", "Dotted"}}};
  EXPECT_EQ(idiomaticStructName("orders", options), "Purchase");
  EXPECT_EQ(idiomaticStructName("order_statuses", options), "OrderStatus");
  EXPECT_EQ(idiomaticStructName("user_ids", options), "UserID");
  EXPECT_EQ(idiomaticStructName("people", {}), "People");
  EXPECT_EQ(idiomaticFieldName("orders", "usr_id", options), "UserID");
  EXPECT_EQ(idiomaticFieldName("orders2", "usr_id", options), "UsrID");
  EXPECT_EQ(idiomaticFieldName("orders", "items", options), "Items");
  EXPECT_EQ(idiomaticFieldName("a.b", "c", options), "Dotted");
  EXPECT_EQ(idiomaticFieldName("a", "b.c", options), "Dotted");
  EXPECT_EQ(idiomaticFieldName("orders", "table_name", options), "TableName_");
}

TEST(TeamModelTest, TablePatternsMatchWholeNamesByCodePoint) {
  struct Case {
    std::string_view pattern, name;
    bool matches;
  };
  const Case cases[] = {
      {"audit_*", "audit_log", true},
      {"audit_*", "audit_", true},
      {"audit_*", "my_audit_log", false},
      {"audit_*", "Audit_log", false},
      {"*_tmp", "x_tmp", true},
      {"*_tmp", "x_tmp2", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"t?", "té", true},
      {"t?", "t", false},
      {"t??", "té", false},
      {"**", "anything", true},
      {"orders", "orders", true},
      {"orders", "orders2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tablePatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
  const std::vector<std::string> exclude = {"audit_*", "users.password", "a.b.c"};
  EXPECT_TRUE(excludesTable(exclude, "audit_2024"));
  EXPECT_FALSE(excludesTable(exclude, "users"));
  EXPECT_TRUE(excludesColumn(exclude, "users", "password"));
  EXPECT_FALSE(excludesColumn(exclude, "users2", "password"));
  EXPECT_TRUE(excludesColumn(exclude, "a", "b.c"));
}

// An excluded column gets no field; one the server cannot fill fails the
// table, naming it, and so does excluding every column.
TEST(TeamModelTest, ExcludedColumnsLeaveTheModelUnlessARowCouldNotBeInserted) {
  TableDescription table;
  table.Columns = {column("id", "int", "NO"), column("note", "varchar(20)", "YES"),
                   column("code", "int", "NO", {"7", true}), column("secret", "int", "NO")};
  table.Columns[0].Extra = "auto_increment";
  table.Columns[0].ColumnKey = "PRI";
  ModelTarget target{.PackageName = "m", .ModulePath = "x/app", .Const = "Db"};
  target.Options.Exclude = {"orders.note", "orders.code", "other.id"};
  const auto kept = idiomaticStyle().render("orders", table, target);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_NE(kept->Text.find("\tSecret int32"), std::string::npos) << kept->Text;
  EXPECT_EQ(kept->Text.find("column:note"), std::string::npos) << kept->Text;
  EXPECT_EQ(kept->Text.find("column:code"), std::string::npos) << kept->Text;

  target.Options.Exclude = {"orders.id", "orders.secret"};
  const auto refused = idiomaticStyle().render("orders", table, target);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "exclude \"orders.secret\": column \"secret\" is NOT NULL without a default, so "
            "the model could not insert a row");

  target.Options.Exclude = {"orders.id", "orders.note", "orders.code"};
  table.Columns.pop_back();
  const auto empty = idiomaticStyle().render("orders", table, target);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message,
            "every column of the table is excluded: the model would have no field");
}

// A column given json "-" keeps its type (or its override's) and says "-"
// under every json tag form, "none" too.
TEST(TeamModelTest, AColumnLeftOutOfJsonSaysDashUnderEveryForm) {
  TableDescription table;
  table.Columns = {column("id", "int", "NO"), column("pw", "varchar(20)", "NO"),
                   column("cost", "decimal(9,2)", "NO")};
  ModelTarget target{.PackageName = "m", .ModulePath = "x/app", .Const = "Db"};
  target.Options.Types = {
      {.Key = "users.pw", .Json = "-"}, {.Key = "users.cost", .Json = "-"}, kDecimal};
  for (const JsonTagForm form : {JsonTagForm::kCamel, JsonTagForm::kNone}) {
    target.Options.JsonTags = form;
    const auto model = idiomaticStyle().render("users", table, target);
    ASSERT_TRUE(model) << model.error().message;
    EXPECT_NE(model->Text.find("Pw   string          `gorm:\"column:pw;not null\" json:\"-\"`"),
              std::string::npos)
        << model->Text;
    EXPECT_NE(model->Text.find("Cost decimal.Decimal `gorm:\"column:cost;not null\" json:\"-\"`"),
              std::string::npos)
        << model->Text;
    EXPECT_EQ(model->Text.find("json:\"id\"") == std::string::npos, form == JsonTagForm::kNone);
  }
}

}  // namespace
}  // namespace tabulon
