#include "text/json_repair.hpp"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include "text/hex.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// The code unit of a "\uXXXX" escape starting at `pos`, or nullopt when the
// text there is not such an escape. Malformed escapes are left for the
// parser to reject.
std::optional<char32_t> unicodeEscapeAt(std::string_view s, std::size_t pos) {
  if (pos + 6 > s.size() || s[pos] != '\\' || s[pos + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const int digit = hexDigitValue(s[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberByte(char c) {
  return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// Whether a grammatical number converts to an infinite double, which is the
// test the parser applies.
bool overflowsDouble(std::string_view number) {
  const std::string text(number);
  return !std::isfinite(std::strtod(text.c_str(), nullptr));
}

// Copies the run of number bytes at `pos`, or "0" in its place for a number
// that overflows a double; returns the position after the run. Outside
// strings only such numbers are rewritten: stray bytes there are syntax
// errors and must stay so.
std::size_t copyNumber(std::string_view json, std::size_t pos, std::string& out) {
  std::size_t end = pos;
  while (end < json.size() && isNumberByte(json[end])) ++end;
  const std::string_view run = json.substr(pos, end - pos);
  if (isJsonNumber(run) && overflowsDouble(run)) {
    out += '0';
  } else {
    out.append(run);
  }
  return end;
}

// Copies the escape that starts with the backslash at `pos` inside a
// string, with a lone surrogate replaced; returns the position after it.
std::size_t copyEscape(std::string_view json, std::size_t pos, std::string& out) {
  const auto unit = unicodeEscapeAt(json, pos);
  if (!unit) {
    // Any other escape is two characters; copying the escaped one here
    // keeps an escaped quote or backslash from being read as a string
    // boundary or as the start of another escape. A non-ASCII byte after
    // the backslash is an invalid escape; it is left to the UTF-8 repair so
    // that the output stays well-formed.
    out += json[pos];
    ++pos;
    if (pos < json.size() && static_cast<unsigned char>(json[pos]) < 0x80) {
      out += json[pos];
      ++pos;
    }
    return pos;
  }
  if (isHighSurrogate(*unit)) {
    const auto next = unicodeEscapeAt(json, pos + 6);
    if (next && isLowSurrogate(*next)) {
      out.append(json.substr(pos, 12));
      return pos + 12;
    }
    // Only the high half is replaced; whatever follows is looked at on its
    // own, as it may start a proper pair.
    out.append(kReplacementEscape);
  } else if (isLowSurrogate(*unit)) {
    out.append(kReplacementEscape);
  } else {
    out.append(json.substr(pos, 6));
  }
  return pos + 6;
}

// Copies the character at `pos` inside a string (neither a quote nor a
// backslash), an ill-formed byte as U+FFFD; returns the position after it.
std::size_t copyStringCharacter(std::string_view json, std::size_t pos, std::string& out) {
  if (static_cast<unsigned char>(json[pos]) < 0x80) {
    // Control bytes included: the parser rejects them in strings.
    out += json[pos];
    return pos + 1;
  }
  const std::size_t len = wellFormedLength(json, pos);
  if (len == 0) {
    out.append(kReplacementBytes);
    return pos + 1;
  }
  out.append(json.substr(pos, len));
  return pos + len;
}

}  // namespace

std::string repairJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  std::size_t pos = 0;
  while (pos < json.size()) {
    const char c = json[pos];
    if (!in_string && isNumberByte(c)) {
      pos = copyNumber(json, pos, out);
    } else if (c == '"') {
      in_string = !in_string;
      out += c;
      ++pos;
    } else if (!in_string) {
      out += c;
      ++pos;
    } else if (c == '\\') {
      pos = copyEscape(json, pos, out);
    } else {
      pos = copyStringCharacter(json, pos, out);
    }
  }
  return out;
}

}  // namespace tabulon
