// Durations written as signed sequences of numbers with units ("1m30s").
#ifndef TABULON_LINK_DURATION_HPP_
#define TABULON_LINK_DURATION_HPP_

#include <chrono>
#include <string>
#include <string_view>

#include "error.hpp"
#include "text/redaction.hpp"

namespace tabulon {

// Signed nanoseconds; zero or negative means "no limit".
using Duration = std::chrono::nanoseconds;

// Parses an optional "+" or "-", then either "0" alone or one or more groups
// of a decimal number (digits with an optional "." and more digits, at least
// one digit in all) directly followed by a unit: "ns", "us", "µs" (U+00B5),
// "μs" (U+03BC), "ms", "s", "m" or "h". The fraction of each group is
// truncated to whole nanoseconds. The result must lie in the signed 64-bit
// nanosecond range (so "-9223372036854775808ns" is valid).
//
// Errors, checked in this order, with `v` the whole input and `u` the unit:
//   "time: invalid duration " + q(v)       empty after the sign, a group not
//                                          starting with a digit or ".", a
//                                          number without digits, overflow;
//   "time: missing unit in duration " + q(v);
//   "time: unknown unit " + q(u) + " in duration " + q(v);
// where q() is quoteDurationText of the text as `shown` shows it (`s` must
// then be a view into the text `shown` covers).
[[nodiscard]] Result<Duration> parseDuration(std::string_view s, const Redaction& shown = {});

// `s` in double quotes, with a backslash before `"` and `\`, and every byte
// outside printable ASCII (below 0x20, 0x7F, 0x80 and up) as \x and two
// lower-case hex digits.
std::string quoteDurationText(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_LINK_DURATION_HPP_
