// Percent-decoding of URL-style text.
#ifndef TABULON_TEXT_PERCENT_HPP_
#define TABULON_TEXT_PERCENT_HPP_

#include <string>
#include <string_view>

#include "error.hpp"
#include "text/redaction.hpp"

namespace tabulon {

enum class PercentForm {
  kPath,   // "+" stays "+"
  kQuery,  // "+" stands for a space
};

// Decodes `s`: "%" and two hexadecimal digits (either case) become the byte of
// that value, every other byte stands for itself, except "+" in query form.
// The result is bytes; no character set is assumed. A "%" not followed by two
// hexadecimal digits fails with kUrlEscapeMessage and the "%" plus at most
// the two bytes after it, as `shown` shows them (`s` must then be a view
// into the text `shown` covers), double-quoted as quoteText renders them.
inline constexpr std::string_view kUrlEscapeMessage = "invalid URL escape ";
[[nodiscard]] Result<std::string> percentDecode(std::string_view s, PercentForm form,
                                                const Redaction& shown = {});

}  // namespace tabulon

#endif  // TABULON_TEXT_PERCENT_HPP_
