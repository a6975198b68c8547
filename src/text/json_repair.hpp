// Rewrites of JSON text that let a strict parser accept what the
// configuration reader accepts: lone surrogate escapes and malformed UTF-8
// inside strings (read as U+FFFD), and numbers too large for a double.
#ifndef TABULON_TEXT_JSON_REPAIR_HPP_
#define TABULON_TEXT_JSON_REPAIR_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Returns `json` with, in one pass over the text:
//  - inside string literals, each byte that starts no well-formed UTF-8
//    sequence replaced by the three bytes EF BF BD (U+FFFD), one
//    replacement per byte;
//  - inside string literals, each lone surrogate escape replaced by the six
//    characters "\ufffd": a high surrogate escape (\uD800..\uDBFF) not
//    directly followed by a low surrogate escape, or a low surrogate escape
//    (\uDC00..\uDFFF) not directly preceded by a high one. A proper pair is
//    kept as written;
//  - outside strings, each number token whose value is too large for a
//    double (1e999, -1e400, an integer of 400 digits) replaced by "0". Such
//    numbers are valid JSON, but a parser that converts every number to a
//    double refuses them. A token is a maximal run of the bytes
//    "0123456789+-.eE" that matches the JSON number grammar; runs that do
//    not match are left for the parser to reject.
// Every other byte, in strings and outside them, is copied unchanged, so a
// document that was valid stays valid and one with any other syntax error
// keeps it. String boundaries are found as a JSON lexer finds them (a quote
// outside a string opens one; an unescaped quote closes it), without
// checking the rest of the syntax. Never fails.
std::string repairJson(std::string_view json);

}  // namespace tabulon

#endif  // TABULON_TEXT_JSON_REPAIR_HPP_
