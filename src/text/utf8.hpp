// UTF-8 reading that never rejects input.
//
// A byte at which no well-formed UTF-8 sequence begins (a stray continuation
// byte, 0xF8..0xFF, a truncated or overlong sequence, an encoded surrogate, a
// value above U+10FFFF) reads as U+FFFD and consumes exactly that one byte.
#ifndef TABULON_TEXT_UTF8_HPP_
#define TABULON_TEXT_UTF8_HPP_

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point starting at `pos` and advances `pos` past it.
// Precondition: pos < s.size().
char32_t decodeUtf8(std::string_view s, std::size_t& pos);

// Appends the UTF-8 encoding of `c` (a scalar value) to `out`.
void appendUtf8(std::string& out, char32_t c);

// Length of the well-formed sequence starting at `pos`, or 0 when the byte
// there starts none.
std::size_t wellFormedLength(std::string_view s, std::size_t pos);

// True when every byte of `s` belongs to a well-formed sequence.
bool isWellFormedUtf8(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_TEXT_UTF8_HPP_
