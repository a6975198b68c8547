/*
 * Tests percentDecode in both forms: escapes become raw bytes, '+' means a space only in query
 * form, and a malformed escape fails with a message quoting at most three bytes.
 */
#include "text/percent.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(PercentDecodeTest, DecodesEscapesInBothForms) {
  const struct {
    std::string_view input;
    std::string want_path;
    std::string want_query;
  } cases[] = {
      {"", "", ""},
      {"shop", "shop", "shop"},
      {"a+b", "a+b", "a b"},
      {"%2F%2f", "//", "//"},
      {"%27TRADITIONAL%27", "'TRADITIONAL'", "'TRADITIONAL'"},
      {"%2B", "+", "+"},  // an escaped plus is a plus in both forms
      {"%00x", std::string("\0x", 2), std::string("\0x", 2)},
      {"%e6%98%b5%FF", "\xe6\x98\xb5\xff", "\xe6\x98\xb5\xff"},  // bytes, not checked as UTF-8
      {"100%25", "100%", "100%"},
  };
  // ASSERT ends the test at the first failing input, before the dereference reads a result that
  // holds no value.
  for (const auto& c : cases) {
    const auto path = percentDecode(c.input, PercentForm::kPath);
    ASSERT_TRUE(path.has_value()) << c.input;
    EXPECT_EQ(*path, c.want_path) << c.input;
    const auto query = percentDecode(c.input, PercentForm::kQuery);
    ASSERT_TRUE(query.has_value()) << c.input;
    EXPECT_EQ(*query, c.want_query) << c.input;
  }
}

// The first bad escape decides: in "ok%41%+" the valid "%41" decodes and "%+" is reported.
TEST(PercentDecodeTest, MalformedEscapeQuotesAtMostThreeBytes) {
  const struct {
    std::string_view input;
    std::string want;
  } cases[] = {
      {"%", R"(invalid URL escape "%")"},
      {"ab%4", R"(invalid URL escape "%4")"},
      {"%zzop", R"(invalid URL escape "%zz")"},
      {"%4g", R"(invalid URL escape "%4g")"},
      {"ok%41%+", R"(invalid URL escape "%+")"},
      {"%\xff\xfe\xfd", R"(invalid URL escape "%\xff\xfe")"},
      {"%\"\\", R"(invalid URL escape "%\"\\")"},
      {"%\n", R"(invalid URL escape "%\n")"},
  };
  // Each malformed input fails the same way in both forms; the last three cases show the quoting
  // escaping non-printing bytes, quotes and backslashes.
  for (const auto& c : cases) {
    for (const auto form : {PercentForm::kPath, PercentForm::kQuery}) {
      const auto got = percentDecode(c.input, form);
      ASSERT_FALSE(got.has_value()) << c.input;
      EXPECT_EQ(got.error().message, c.want) << c.input;
    }
  }
}

}  // namespace
}  // namespace tabulon
