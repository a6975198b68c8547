// Finding and describing the first JSON syntax error of a text, for messages
// that say where a document went wrong.
#ifndef TABULON_TEXT_JSON_SYNTAX_HPP_
#define TABULON_TEXT_JSON_SYNTAX_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

struct JsonSyntaxError {
  std::size_t offset = 0;  // byte offset of the place in the text
  std::string message;     // e.g. "expected ',' or '}' after object member"
};

// The first place where `json` stops being one JSON value (RFC 8259) with
// only white space around it, or nullopt when it is one. Inside strings any
// byte from 0x20 up is accepted and "\u" escapes are not paired, since the
// configuration reader repairs malformed UTF-8 and lone surrogates there.
// Nesting depth is unlimited; the walk keeps its own stack.
std::optional<JsonSyntaxError> findJsonSyntaxError(std::string_view json);

// The place of byte `offset` of `text`.
TextPlace placeOf(std::string_view text, std::size_t offset);

// "line:column" of byte `offset` of `text` (placeText of placeOf).
std::string textPlace(std::string_view text, std::size_t offset);

}  // namespace tabulon

#endif  // TABULON_TEXT_JSON_SYNTAX_HPP_
