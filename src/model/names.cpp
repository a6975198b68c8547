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

// Names are mostly ASCII; these two keep such bytes off the general UTF-8
// path, which runs once per code point of every name of every table.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return decodeUtf8(s, pos);
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    appendUtf8(out, c);
  }
}

// Both camel-case forms: every part after the first is title-cased, the
// first one only when `firstUpper` is set.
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
    const char32_t c = nextCodePoint(lower, pos);
    if (c == '_') {
      title_case_part = true;
      previous = ' ';
      continue;
    }
    const bool starts_word = isWordSeparator(previous);
    append(out, title_case_part && starts_word ? simpleTitlecase(c) : c);
    previous = c;
  }
  return out;
}

}  // namespace

std::string toCamelCase(std::string_view s) { return toCamelCaseHelper(s, true); }

std::string toCamelCaseLower(std::string_view s) { return toCamelCaseHelper(s, false); }

std::string toSnakeCase(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  std::size_t pos = 0;
  while (pos < s.size()) {
    const bool first = pos == 0;
    const char32_t c = nextCodePoint(s, pos);
    if (!first && c >= 'A' && c <= 'Z') out.push_back('_');
    // Lower-casing maps each code point on its own, so doing it during the
    // walk equals lower-casing the finished text.
    append(out, simpleLowercase(c));
  }
  return out;
}

}  // namespace tabulon
