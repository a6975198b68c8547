#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tabulon {
namespace {

TEST(UnicodeTest, CharacterDataIsUnicode15) {
  // Case mappings and the separator set are fixed to this version; another
  // ICU would change generated names silently.
  ASSERT_EQ(unicodeVersion(), "15.0") << "the ICU library in use has other Unicode data";
}

TEST(UnicodeTest, WhiteSpaceAboveAsciiIsExactlyTheListedSet) {
  const std::set<char32_t> want = {0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                                   0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                   0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(isUnicodeWhiteSpace(c), want.contains(c)) << std::hex << "U+" << int(c);
  }
}

TEST(UnicodeTest, SimpleCaseMappings) {
  const struct {
    char32_t in;
    char32_t lower;
    char32_t title;
  } cases[] = {
      {'A', 'a', 'A'},          {'a', 'a', 'A'}, {'_', '_', '_'}, {0xC9, 0xE9, 0xC9},  // É
      {0x212A, 'k', 0x212A},     // Kelvin sign
      {0x130, 'i', 0x130},       // capital I with dot above
      {0x3A3, 0x3C3, 0x3A3},     // capital sigma, never the final form
      {0x1E9E, 0xDF, 0x1E9E},    // capital sharp s
      {0x1C4, 0x1C6, 0x1C5},     // DŽ digraph
      {0x1C6, 0x1C6, 0x1C5},     // dž digraph takes the title form
      {0x10D0, 0x10D0, 0x10D0},  // Georgian an stays
      {0xDF, 0xDF, 0xDF},        // ß has no simple title mapping
      {0xFFFD, 0xFFFD, 0xFFFD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(simpleLowercase(c.in), c.lower) << std::hex << int(c.in);
    EXPECT_EQ(simpleTitlecase(c.in), c.title) << std::hex << int(c.in);
  }
}

}  // namespace
}  // namespace tabulon
