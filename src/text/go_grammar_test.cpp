#include "text/go_grammar.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(GoGrammarTest, Identifiers) {
  const struct {
    std::string_view in;
    bool identifier;
    bool characters;
  } cases[] = {
      {"UserId", true, true},      {"_", true, true},
      {"名称Id", true, true},      {"x٣", true, true},  // Arabic-Indic digit three (Nd)
      {"func", true, true},        {"", false, true},
      {"2fa", false, true},        {"A B", false, false},
      {"../../X", false, false},   {"Order-Item", false, false},
      {"a\xff", false, false},     {"a\xef\xbf\xbd", false, false},  // U+FFFD is a symbol
      {"Ⅻ", false, false},          // letter number Nl, not a Go letter
      {"a\xcc\x81", false, false},  // combining mark
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isGoIdentifier(c.in), c.identifier) << c.in;
    EXPECT_EQ(isMadeOfGoIdentifierCharacters(c.in), c.characters) << c.in;
  }
}

}  // namespace
}  // namespace tabulon
