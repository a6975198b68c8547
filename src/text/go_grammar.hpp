// Which code points and texts Go's grammar accepts as letters, digits and
// identifiers (ICU's character data, as text/unicode.hpp uses).
//
// UTF-8 text is read with decodeUtf8; an ill-formed byte is never a letter
// or a digit.
#ifndef TABULON_TEXT_GO_GRAMMAR_HPP_
#define TABULON_TEXT_GO_GRAMMAR_HPP_

#include <string_view>

namespace tabulon {

// Letters and digits as Go's grammar counts them: a letter is "_" or any
// code point of a general category L*, a digit any code point of Nd.
bool isGoLetter(char32_t c);
bool isGoDigit(char32_t c);

// True when `s` is a Go identifier: a letter followed by letters and digits.
// Keywords are identifiers here; the empty text and ill-formed UTF-8 are not.
bool isGoIdentifier(std::string_view s);

// True when every code point of `s` is a Go letter or digit (the empty text
// included). Unlike isGoIdentifier, a leading digit is allowed.
bool isMadeOfGoIdentifierCharacters(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_TEXT_GO_GRAMMAR_HPP_
