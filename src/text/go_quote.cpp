#include "text/go_quote.hpp"

#include <unicode/uchar.h>

#include "text/hex.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// Letters, marks, numbers, punctuation and symbols print as themselves;
// spaces, separators, controls, format characters and unassigned or private
// code points are escaped.
bool isPrintable(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  constexpr uint32_t kGraphic = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kGraphic) != 0;
}

// Appends the escape for a code point that does not print as itself: the
// one-letter form where there is one, else \x, \u or \U and hex digits.
void appendEscape(std::string& out, char32_t c) {
  constexpr std::string_view kLetterEscapes[][2] = {
      {"\a", "\\a"}, {"\b", "\\b"}, {"\f", "\\f"}, {"\n", "\\n"},
      {"\r", "\\r"}, {"\t", "\\t"}, {"\v", "\\v"},
  };
  for (const auto& [raw, escaped] : kLetterEscapes) {
    if (c == static_cast<char32_t>(raw[0])) {
      out += escaped;
      return;
    }
  }
  if (c < 0x80) {
    out += "\\x";
    appendHex(out, c, 2);
  } else if (c < 0x10000) {
    out += "\\u";
    appendHex(out, c, 4);
  } else {
    out += "\\U";
    appendHex(out, c, 8);
  }
}

// Characters that would steer a terminal rather than show: controls but
// the tab, and those that reorder or break the line.
bool steersTerminal(char32_t c) {
  if (c == '\t') return false;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// Appends `s` to `out`, a code point at a time: a byte that starts no
// well-formed UTF-8 sequence as \x and two hex digits, every other code
// point as `append_code_point(out, c, bytes)` writes it, where `bytes` are
// its bytes as they stand in `s`.
template <typename AppendCodePoint>
void appendEachCodePoint(std::string& out, std::string_view s, AppendCodePoint append_code_point) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = wellFormedLength(s, pos);
    if (len == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[pos]), 2);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = decodeUtf8(s, pos);
    append_code_point(out, c, s.substr(start, len));
  }
}

}  // namespace

std::string escapeForTerminal(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendEachCodePoint(out, s, [](std::string& o, char32_t c, std::string_view bytes) {
    if (steersTerminal(c)) {
      appendEscape(o, c);
    } else {
      o.append(bytes);
    }
  });
  return out;
}

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  appendEachCodePoint(out, s, [](std::string& o, char32_t c, std::string_view bytes) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (isPrintable(c)) {
      o.append(bytes);
    } else {
      appendEscape(o, c);
    }
  });
  out += '"';
  return out;
}

}  // namespace tabulon
