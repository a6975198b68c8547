/*
 * Checks scanColumnInfo on hand-built seven-value rows: a NULL default gives an empty NullableText
 * with Valid false, while a NULL at index 0, 3 or 6 fails with the scan error naming that column.
 */
#include "schema/columns.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using Value = std::optional<std::string_view>;

TEST(ScanColumnInfoTest, NullIsOnlyAllowedInTheDefault) {
  const std::array<Value, 7> full = {"id", "int", "NO", "PRI", "5", "note", "auto_increment"};
  auto ok = scanColumnInfo(full);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->ColumnDefault, (NullableText{"5", true}));

  // Only index 4 is nulled, so the success shows that the default alone may be NULL.
  auto no_default = full;
  no_default[4] = std::nullopt;
  ASSERT_TRUE(scanColumnInfo(no_default));
  EXPECT_EQ(scanColumnInfo(no_default)->ColumnDefault, (NullableText{"", false}));

  const struct {
    std::size_t index;
    std::string want;
  } cases[] = {
      {0,
       R"(sql: Scan error on column index 0, name "COLUMN_NAME": converting NULL to string is unsupported)"},
      {3,
       R"(sql: Scan error on column index 3, name "COLUMN_KEY": converting NULL to string is unsupported)"},
      {6,
       R"(sql: Scan error on column index 6, name "EXTRA": converting NULL to string is unsupported)"},
  };
  // Each case nulls one index of a fresh copy, so only that position can cause the failure.
  for (const auto& c : cases) {
    auto row = full;
    row[c.index] = std::nullopt;
    auto got = scanColumnInfo(row);
    ASSERT_FALSE(got) << c.index;
    EXPECT_EQ(got.error().message, c.want);
  }
}

}  // namespace
}  // namespace tabulon
