// Unicode character properties and simple case mappings (ICU, Unicode 15.0).
//
// Every function works on single code points or on UTF-8 text read with
// decodeUtf8, so an ill-formed byte counts as U+FFFD. None of them fails.
#ifndef TABULON_TEXT_UNICODE_HPP_
#define TABULON_TEXT_UNICODE_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Simple (one to one) lowercase mapping: A-Z become a-z, the rest of ASCII
// stays, from U+0080 up the Unicode mapping applies.
char32_t simpleLowercase(char32_t c);

// Simple titlecase mapping: a-z become A-Z, the rest of ASCII stays, from
// U+0080 up the Unicode mapping applies (digraphs take their title form,
// Georgian Mkhedruli letters stay).
char32_t simpleTitlecase(char32_t c);

// Simple (one to one) case folding, the default one: code points that differ
// only in case fold alike ("A", "a"; "Σ", "σ", "ς"; "K", U+212A Kelvin sign).
char32_t simpleCaseFold(char32_t c);

// The White_Space property.
bool isUnicodeWhiteSpace(char32_t c);

// `s` with every code point replaced by its simple lowercase mapping and
// every ill-formed byte by U+FFFD; the result is well-formed UTF-8.
std::string lowerCaseText(std::string_view s);

// The Unicode version of the character data in use, e.g. "15.0".
std::string unicodeVersion();

}  // namespace tabulon

#endif  // TABULON_TEXT_UNICODE_HPP_
