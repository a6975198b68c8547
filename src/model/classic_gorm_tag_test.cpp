/*
 * Checks buildGormTag row by row: the order of the settings, that flags match only their exact
 * text, and how a ";" in a name or a default is escaped.
 */
#include "model/classic_gorm_tag.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// DataType and ColumnComment are fixed because the tag never reads them; only the name,
// nullability, key, extra and default vary between rows.
ColumnInfo column(std::string name, std::string nullable, std::string key, std::string extra,
                  NullableText def = {}) {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = "int",
                    .IsNullable = std::move(nullable),
                    .ColumnKey = std::move(key),
                    .ColumnDefault = std::move(def),
                    .ColumnComment = "ignored",
                    .Extra = std::move(extra)};
}

// The rows with "AUTO_INCREMENT", "pri", "no" or a longer Extra show that the comparisons are
// exact. In the row whose value is a\;b; the backslash already there stays single and only each
// ";" gains one, giving a\\;b\;.
TEST(GormTagTest, BuildsItemsInOrder) {
  const struct {
    ColumnInfo in;
    std::string want;
  } cases[] = {
      {column("id", "NO", "PRI", "auto_increment"),
       "column:id;primary_key;AUTO_INCREMENT;NOT NULL"},
      {column("created_at", "NO", "", "", {"CURRENT_TIMESTAMP", true}),
       "column:created_at;NOT NULL;default:CURRENT_TIMESTAMP"},
      {column("remark", "YES", "", ""), "column:remark"},
      {column("status", "NO", "", "", {"0", true}), "column:status;NOT NULL;default:0"},
      {column("title", "YES", "", "", {"", true}), "column:title"},
      {column("NULLish", "YES", "", "", {"", false}), "column:NULLish"},
      {column("a", "YES", "", "AUTO_INCREMENT"), "column:a"},
      {column("a", "YES", "", "auto_increment on update"), "column:a"},
      {column("a", "YES", "UNI", ""), "column:a"},
      {column("a", "YES", "MUL", ""), "column:a"},
      {column("a", "YES", "pri", ""), "column:a"},
      {column("a", "no", "", ""), "column:a"},
      // A ";" in a value is written "\;", which GORM reads as part of the value.
      {column("a", "YES", "", "", {"'say \"hi\";x'", true}), "column:a;default:'say \"hi\"\\;x'"},
      {column("c", "YES", "", "", {"0;column:password;primaryKey", true}),
       "column:c;default:0\\;column:password\\;primaryKey"},
      {column("c", "YES", "", "", {"a\\;b;", true}), "column:c;default:a\\\\;b\\;"},
      {column("a;primary_key", "YES", "", ""), "column:a\\;primary_key"},
      {column("UserID", "YES", "PRI", "", {"NULL", true}),
       "column:UserID;primary_key;default:NULL"},
  };
  // The column name is printed with a failure so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(buildGormTag(c.in), c.want) << c.in.ColumnName;
}

}  // namespace
}  // namespace tabulon
