#include "text/percent.hpp"

#include "text/go_quote.hpp"

namespace tabulon {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<std::string> percentDecode(std::string_view s, PercentForm form) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      const int high = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
      const int low = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
      if (high < 0 || low < 0) {
        return fail("invalid URL escape " + quoteText(s.substr(i, 3)));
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
