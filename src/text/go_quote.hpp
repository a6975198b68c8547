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

// `s` as it may be shown on a terminal: control characters other than the
// tab (C0, DEL, C1), the characters that reorder or break lines (the bidi
// controls U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, U+2028 and
// U+2029) and each byte that is not well-formed UTF-8 are escaped as
// quoteText escapes them ("\x1b", "\a", "\x00", "\u202e", "\xff"); everything
// else, backslashes and quotes included, stays as it is, so that ordinary
// text reads unchanged.
std::string escapeForTerminal(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_TEXT_GO_QUOTE_HPP_
