// Rewrites the two things inside JSON strings that a strict JSON parser
// rejects but the configuration reader accepts as U+FFFD.
#ifndef TABULON_TEXT_JSON_REPAIR_HPP_
#define TABULON_TEXT_JSON_REPAIR_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Returns `json` with, inside string literals only:
//  - each byte that starts no well-formed UTF-8 sequence replaced by the
//    three bytes EF BF BD (U+FFFD), one replacement per byte, as
//    `repairUtf8` does;
//  - each lone surrogate escape replaced by the six characters "\ufffd": a
//    high surrogate escape (\uD800..\uDBFF) not directly followed by a low
//    surrogate escape, or a low surrogate escape (\uDC00..\uDFFF) not
//    directly preceded by a high one. A proper pair is kept as written.
// Every other byte, in strings and outside them, is copied unchanged, so a
// document that was valid stays byte-identical and one with any other
// syntax error keeps it. String boundaries are found as a JSON lexer finds
// them (a quote outside a string opens one; an unescaped quote closes it),
// without checking the rest of the syntax. Never fails.
std::string repairJsonStrings(std::string_view json);

}  // namespace tabulon

#endif  // TABULON_TEXT_JSON_REPAIR_HPP_
