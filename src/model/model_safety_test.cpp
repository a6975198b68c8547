/*
 * Tests checkModelSafety on template data that prepareTemplateData builds from a table name and
 * columns, so names go through the classic derivation before they are checked.
 * checkGormCanWriteColumns is tested directly on column lists.
 */
#include "model/model_safety.hpp"
#include "model/classic_template_data.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Builds a nullable varchar column with the given name and default. The default's second member is
// its Valid flag, so {"x`y\n", false} stands for a NULL default, which the check does not inspect.
ColumnInfo named(std::string name, NullableText def = {}) {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = "varchar",
                    .IsNullable = "YES",
                    .ColumnDefault = std::move(def)};
}

// Each refused case is a small name or default that would end its literal, tag or comment, or make
// GORM read a table name as SQL or a schema path.
TEST(ModelSafetyTest, RefusesNamesAndDefaultsThatBreakOutOfTheirPlace) {
  // Each case pairs a table and its columns with the exact error expected. checkModelSafety checks
  // the table name before the columns, in order, so that order decides which message a case with
  // several refused parts gets.
  const struct {
    std::string_view table;
    std::vector<ColumnInfo> columns;
    // Empty names, keywords and names starting with a digit pass because prepareTemplateData gives
    // them an "X". That same "X" is why "2fa" and "x2fa" collide on "X2fa".
    std::string want_error;  // empty: passes
  } cases[] = {
      {"user_info", {named("id"), named("nick_name", {"'a;\"b\"'", true})}, ""},
      {"名称_表", {named("名称_id"), named("x٣")}, ""},
      // Names Go would not export get an "X" and pass; so do keywords.
      {"", {named("")}, ""},
      {"_", {named("_")}, ""},
      {"2fa", {named("3d")}, ""},
      {"t", {named("type"), named("func")}, ""},
      {"t", {named("a", {"CURRENT_TIMESTAMP", true}), named("b", {"'\\\\n'", true})}, ""},
      {"t", {named("a", {"x`y\n", false})}, ""},  // NULL default: nothing written
      {"t", {named("a", {"a\\b", true}), named("b", {"0;primaryKey", true})}, ""},
      {"t", {named("a", {"\u00e9\u2028\u202e", true})}, ""},
      // Characters a Go identifier cannot hold are dropped from the names;
      // the table name stands as it is in a comment and a string literal.
      {"x-y$z", {named("a b"), named("max-access"), named("a\"c"), named("b.c")}, ""},
      {"../../x",
       {},
       R"(table "../../x" cannot be named in GORM's Table(), which reads a "." as a schema separator)"},
      {"order item",
       {},
       R"(table "order item" cannot be named in GORM's Table(), which reads a space or a backquote as SQL)"},
      {"a`b",
       {},
       R"(table "a`b" cannot be named in GORM's Table(), which reads a space or a backquote as SQL)"},
      {"order-item",
       {named("x` json:\"-")},
       R"(column "x` json:\"-" cannot be written into a struct tag as it is)"},
      {"t", {named("a\\\"b")}, R"(column "a\\\"b" cannot be written into a struct tag as it is)"},
      {"t", {named("a\\")}, R"(column "a\\" cannot be written into a struct tag as it is)"},
      {"t", {named("a\nb")}, R"(column "a\nb" cannot be written into a struct tag as it is)"},
      {"t", {named("a\xff")}, R"(column "a\xff" cannot be written into a struct tag as it is)"},
      {"x\"+y+\"", {}, R"(table "x\"+y+\"" cannot be written into a Go string literal as it is)"},
      {"a\nfunc init() {}",
       {},
       R"(table "a\nfunc init() {}" cannot be written into a Go string literal as it is)"},
      {"a\\b", {}, R"(table "a\\b" cannot be written into a Go string literal as it is)"},
      {"a\xff", {}, R"(table "a\xff" cannot be written into a Go string literal as it is)"},
      {"\xEF\xBB\xBF"
       "a",
       {},
       R"(table "\ufeffa" cannot be written into a Go string literal as it is)"},
      // Two columns, one field: the struct would not compile.
      {"t",
       {named("user_id"), named("id"), named("user__id")},
       R"(columns "user_id" and "user__id" both give the field name "UserId")"},
      {"t",
       {named("a_b"), named("A_B")},
       R"(columns "a_b" and "A_B" both give the field name "AB")"},
      {"t",
       {named("2fa"), named("x2fa")},
       R"(columns "2fa" and "x2fa" both give the field name "X2fa")"},
      {"t",
       {named("max_access"), named("max-access")},
       R"(columns "max_access" and "max-access" both give the field name "MaxAccess")"},
      // Defaults.
      {"t",
       {named("x", {"a`b", true})},
       R"(column "x" has a default "a`b" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {"a\nb", true})},
       R"(column "x" has a default "a\nb" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {"a\x7f", true})},
       R"(column "x" has a default "a\x7f" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {std::string("a\0b", 3), true})},
       R"(column "x" has a default "a\x00b" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {"\xEF\xBB\xBF"
                    "a",
                    true})},
       R"(column "x" has a default "\ufeffa" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {"a\xff"
                    "b",
                    true})},
       R"(column "x" has a default "a\xffb" that cannot be written into a struct tag)"},
      {"t",
       {named("x", {"a\\", true})},
       R"(column "x" has a default "a\\" that cannot be written into a struct tag)"},
  };
  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "Db"};
  for (const auto& c : cases) {
    const ModelTemplateData data = prepareTemplateData(c.table, c.columns, target);
    // The columns go in the order the data was built from, as checkModelSafety requires.
    const Result<void> got = checkModelSafety(data, c.columns);
    if (c.want_error.empty()) {
      EXPECT_TRUE(got.has_value()) << c.table << ": " << got.error().message;
    } else {
      // ASSERT stops the test at the first case that unexpectedly passes, before the message check
      // below reads an error that is not there.
      ASSERT_FALSE(got.has_value()) << c.table;
      EXPECT_EQ(got.error().message, c.want_error) << c.table;
    }
  }
}

TEST(ModelSafetyTest, GormWritesNoColumnWhoseNameHoldsADot) {
  // Spaces, hyphens and dollar signs do not stop GORM writing a column; only a "." is refused.
  EXPECT_TRUE(checkGormCanWriteColumns({named("a b"), named("max-access"), named("x$")}));
  // The "ok" column before it shows the loop reaches later columns and reports the dotted one.
  const Result<void> got = checkGormCanWriteColumns({named("ok"), named("a.b")});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(
      got.error().message,
      R"(column "a.b" cannot be named in GORM's statements, which read a "." as a qualifier)");
}

}  // namespace
}  // namespace tabulon
