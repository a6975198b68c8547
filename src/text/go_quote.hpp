// Double-quoted, backslash-escaped renderings of texts for error messages.
#ifndef TABULON_TEXT_GO_QUOTE_HPP_
#define TABULON_TEXT_GO_QUOTE_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// `s` in double quotes. Printable characters (letters, marks, numbers,
// punctuation, symbols and the ASCII space) stay as they are; a double quote
// or backslash gets a backslash; \a \b \f \n \r \t \v are written so; other
// characters below U+0080 as \xHH, the rest as \uHHHH or \UHHHHHHHH; each
// byte that is not well-formed UTF-8 as \xHH. Hex digits are lower case.
std::string quoteText(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_TEXT_GO_QUOTE_HPP_
