/*
 * Maps single code points to their lowercase, titlecase and folded forms and tests the White_Space
 * property, answering ASCII inline and passing everything else to ICU. lowerCaseText walks UTF-8
 * with decodeUtf8, maps each code point with simpleLowercase and re-encodes it with appendUtf8.
 * unicodeVersion trims ICU's version text to two fields.
 */
#include "text/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include "text/utf8.hpp"

namespace tabulon {
namespace {

constexpr bool isAsciiUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(char32_t c) { return c >= 'a' && c <= 'z'; }

}  // namespace

char32_t simpleLowercase(char32_t c) {
  // ASCII is answered without an ICU call: 'A' (0x41) plus 0x20 gives 'a' (0x61), and any other
  // byte below 0x80 comes back unchanged.
  if (c < 0x80) return isAsciiUpper(c) ? c + ('a' - 'A') : c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

char32_t simpleTitlecase(char32_t c) {
  if (c < 0x80) return isAsciiLower(c) ? c - ('a' - 'A') : c;
  return static_cast<char32_t>(u_totitle(static_cast<UChar32>(c)));
}

char32_t simpleCaseFold(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool isUnicodeWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string lowerCaseText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Names are mostly ASCII: map those bytes directly.
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(simpleLowercase(byte)));
      ++pos;
    } else {
      // decodeUtf8 advances pos itself; an ill-formed byte decodes to U+FFFD, which lowercases to
      // itself and is appended as the three bytes EF BF BD.
      appendUtf8(out, simpleLowercase(decodeUtf8(s, pos)));
    }
  }
  return out;
}

std::string unicodeVersion() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  char text[U_MAX_VERSION_STRING_LENGTH];
  // Two fields are enough to name a Unicode version ("15.0").
  u_versionToString(version, text);
  std::string result(text);
  // Cutting at the second dot turns "15.0.1" into "15.0"; text with fewer than two dots stays
  // whole.
  const std::size_t first_dot = result.find('.');
  if (first_dot != std::string::npos) {
    const std::size_t second_dot = result.find('.', first_dot + 1);
    if (second_dot != std::string::npos) result.resize(second_dot);
  }
  return result;
}

}  // namespace tabulon
