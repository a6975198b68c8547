/*
 * Percent-decodes text into raw bytes, stopping at the first '%' that lacks two hexadecimal
 * digits.
 */
#include "text/percent.hpp"

#include "text/go_quote.hpp"
#include "text/hex.hpp"

namespace tabulon {

Result<std::string> percentDecode(std::string_view s, PercentForm form, const Redaction& shown) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      const int high = i + 1 < s.size() ? hexDigitValue(s[i + 1]) : -1;
      const int low = i + 2 < s.size() ? hexDigitValue(s[i + 2]) : -1;
      if (high < 0 || low < 0) {
        // substr stops at the end of s, so "ab%4" quotes "%4" and a final "%" quotes "%" alone;
        // shown masks any part within its hidden prefix.
        return fail(std::string(kUrlEscapeMessage) + quoteText(shown.show(s.substr(i, 3))));
      }
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && form == PercentForm::kQuery) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tabulon
