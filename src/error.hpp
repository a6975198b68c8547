// Error values shared by every module.
//
// An Error carries the exact message text the user will see, and its kind
// for the few callers that act on what failed. It is built where the
// failure happens and passed up unchanged; only the run loop turns it into
// output.
#ifndef TABULON_ERROR_HPP_
#define TABULON_ERROR_HPP_

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace tabulon {

// What a caller may act on. Every other failure is only reported, and is
// kOther.
enum class ErrorKind {
  kOther,
  // The server refused a connection because it, or the account, has as
  // many as it allows.
  kConnectionLimit,
};

// A place in a text: the line (1-based, lines end at line feeds) and the
// column (1-based, counting bytes).
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;

  bool operator==(const TextPlace&) const = default;
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kOther;
  // Where in the text the failure is about, when it is about one place of
  // a text; `message` then says what is wrong there, without the place.
  std::optional<TextPlace> place = std::nullopt;
};

// "line:column", as compilers write a place.
inline std::string placeText(const TextPlace& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}

// The message as a reader sees it: "line:column: message" when the error
// has a place, the message alone otherwise.
inline std::string placedMessage(const Error& error) {
  if (!error.place) return error.message;
  return placeText(*error.place) + ": " + error.message;
}

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail("text");`.
inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected(Error{std::move(message), kind});
}

// Shorthand for a failure at a place of a text.
inline std::unexpected<Error> failAt(TextPlace place, std::string message) {
  return std::unexpected(Error{std::move(message), ErrorKind::kOther, place});
}

}  // namespace tabulon

#endif  // TABULON_ERROR_HPP_
