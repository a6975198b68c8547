// Hexadecimal digits, read and written.
#ifndef TABULON_TEXT_HEX_HPP_
#define TABULON_TEXT_HEX_HPP_

#include <string>

namespace tabulon {

// The value of one hexadecimal digit of either case, or -1 for any other
// character.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the lowest `digits` hexadecimal digits of `value`, in lower case,
// most significant first.
inline void appendHex(std::string& out, char32_t value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace tabulon

#endif  // TABULON_TEXT_HEX_HPP_
