#include "text/go_quote.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(QuoteTextTest, EscapesLikeTheUsualDoubleQuotedForm) {
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"COLUMN_NAME", R"("COLUMN_NAME")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\tnl\ncr\r", R"("tab\tnl\ncr\r")"},
      {std::string_view("\x00\x7f", 2), R"("\x00\x7f")"},
      {"昵称 é", "\"昵称 é\""},
      {"\xff", R"("\xff")"},
      {"\xe6\x98", R"("\xe6\x98")"},            // truncated sequence: byte by byte
      {"\xc2\xa0", R"("\u00a0")"},              // no-break space is not printable
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // a format character
      {"😀", "\"😀\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteText(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tabulon
