/*
 * Checks the form of a decimal integer itself, then lets std::from_chars convert it and report
 * overflow.
 */
#include "text/integer.hpp"

#include <charconv>
#include <string>

#include "text/go_quote.hpp"

namespace tabulon {

Result<std::int64_t> parseInt64(std::string_view text, std::string_view shown) {
  const auto failure = [&](std::string_view reason) {
    return fail(std::string(kParseIntMessage) + quoteText(shown) + std::string(reason));
  };
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return failure(": invalid syntax");
  }
  // from_chars takes a "-" but no "+".
  const std::string_view number = negative ? text : digits;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The digits were checked above, so only overflow can fail here, as with "9223372036854775808".
  if (ec == std::errc::result_out_of_range) return failure(": value out of range");
  return value;
}

}  // namespace tabulon
