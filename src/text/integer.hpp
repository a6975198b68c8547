// Reading a signed 64-bit decimal integer from text.
#ifndef TABULON_TEXT_INTEGER_HPP_
#define TABULON_TEXT_INTEGER_HPP_

#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// The start of every message parseInt64 fails with; the quoted text and
// the reason follow.
inline constexpr std::string_view kParseIntMessage = "strconv.ParseInt: parsing ";

// `text` as a signed 64-bit decimal integer: at most one sign ("+" or "-"),
// then one or more ASCII digits (leading zeros allowed), nothing else.
// Fails with kParseIntMessage, `shown` quoted, then ": invalid syntax" or,
// for digits beyond the range, ": value out of range". `shown` is what the
// message may show of `text` (a redacted form, or `text` itself).
[[nodiscard]] Result<std::int64_t> parseInt64(std::string_view text, std::string_view shown);
[[nodiscard]] inline Result<std::int64_t> parseInt64(std::string_view text) {
  return parseInt64(text, text);
}

}  // namespace tabulon

#endif  // TABULON_TEXT_INTEGER_HPP_
