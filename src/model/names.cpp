#include "model/names.hpp"

#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

bool isWordSeparator(char32_t c) {
  if (c < 0x80) {
    const bool word_char =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return !word_char;
  }
  return isUnicodeWhiteSpace(c);
}

}  // namespace

std::string toCamelCaseHelper(std::string_view s, bool firstUpper) {
  // Lower-casing first means only underscores and separators decide where
  // capitals appear; the walk below reads the lowered text.
  const std::string lower = lowerCaseText(s);
  std::string out;
  out.reserve(lower.size());
  bool title_case_part = firstUpper;
  // A part starts as if a space came before it.
  char32_t previous = ' ';
  std::size_t pos = 0;
  while (pos < lower.size()) {
    const char32_t c = decodeUtf8(lower, pos);
    if (c == '_') {
      title_case_part = true;
      previous = ' ';
      continue;
    }
    const bool starts_word = isWordSeparator(previous);
    appendUtf8(out, title_case_part && starts_word ? simpleTitlecase(c) : c);
    previous = c;
  }
  return out;
}

std::string toCamelCase(std::string_view s) { return toCamelCaseHelper(s, true); }

std::string toCamelCaseLower(std::string_view s) { return toCamelCaseHelper(s, false); }

std::string toSnakeCase(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  std::size_t pos = 0;
  while (pos < s.size()) {
    const bool first = pos == 0;
    const char32_t c = decodeUtf8(s, pos);
    if (!first && c >= 'A' && c <= 'Z') out.push_back('_');
    // Lower-casing maps each code point on its own, so doing it during the
    // walk equals lower-casing the finished text.
    appendUtf8(out, simpleLowercase(c));
  }
  return out;
}

}  // namespace tabulon
