#include "text/go_grammar.hpp"

#include <unicode/uchar.h>

#include "text/utf8.hpp"

namespace tabulon {

bool isGoLetter(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isGoDigit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isGoIdentifier(std::string_view s) {
  if (s.empty()) return false;
  std::size_t pos = 0;
  if (wellFormedLength(s, 0) == 0 || !isGoLetter(decodeUtf8(s, pos))) return false;
  return isMadeOfGoIdentifierCharacters(s.substr(pos));
}

bool isMadeOfGoIdentifierCharacters(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // An ill-formed byte reads as U+FFFD, which is no letter anyway; the
    // explicit check keeps a well-formed U+FFFD and a broken byte apart.
    if (wellFormedLength(s, pos) == 0) return false;
    const char32_t c = decodeUtf8(s, pos);
    if (!isGoLetter(c) && !isGoDigit(c)) return false;
  }
  return true;
}

}  // namespace tabulon
