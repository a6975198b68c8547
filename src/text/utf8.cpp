/*
 * Reads and writes UTF-8 without ever rejecting input. wellFormedLength checks the sequence at one
 * position against the well-formed ranges and gives its length, or 0. decodeUtf8 turns a 0 into
 * U+FFFD and consumes that single byte; otherwise it assembles the code point from the payload
 * bits. isWellFormedUtf8 steps through the text by the same lengths. appendUtf8 does the reverse
 * and picks one to four bytes by the value.
 */
#include "text/utf8.hpp"

namespace tabulon {

std::size_t wellFormedLength(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const std::size_t left = s.size() - pos;
  const unsigned char b0 = byte(pos);
  // Reads s[pos], so the caller must ensure pos < s.size().
  if (b0 < 0x80) return 1;
  // Ranges of the second byte follow the table of well-formed byte sequences
  // in the Unicode standard, which excludes overlongs and surrogates.
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only start overlong two-byte forms; 0x80..0xBF,
  // 0xC0, 0xC1 and 0xF5..0xFF all land in the final else and return 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // A second byte below A0 after E0 would encode a value under U+0800 (overlong), and one above
    // 9F after ED would encode a surrogate D800..DFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    // A second byte below 90 after F0 is overlong (under U+10000), and one above 8F after F4 goes
    // past U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A truncated tail such as E2 82 at the end of the text leaves 2 < 3 bytes and returns 0.
  if (left < len) return 0;
  if (byte(pos + 1) < lo || byte(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return len;
}

char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
  const std::size_t len = wellFormedLength(s, pos);
  if (len == 0) {
    ++pos;
    return kReplacementChar;
  }
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i]));
  };
  char32_t c;
  switch (len) {
    case 1:
      c = b(0);
      break;
    case 2:
      // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, "é".
      c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
      break;
    case 3:
      c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      break;
    default:
      c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  // The lambda b reads relative to pos, so pos may only move after every byte has been read.
  pos += len;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: 0x20AC uses the three-byte branch instead and gives E2, 0x80 | 0x02 = 82 and 0x80 |
    // 0x2C = AC.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isWellFormedUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t len = wellFormedLength(s, pos);
    // Stops at the first byte that starts no well-formed sequence; empty text is well-formed.
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

}  // namespace tabulon
