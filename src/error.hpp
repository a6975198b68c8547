// Error values shared by every module.
//
// An Error carries the exact message text the user will see, and its kind
// for the few callers that act on what failed. It is built where the
// failure happens and passed up unchanged; only the run loop turns it into
// output.
#ifndef TABULON_ERROR_HPP_
#define TABULON_ERROR_HPP_

#include <expected>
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
  // The message begins with the "line:column" of the text it is about.
  kAtPlace,
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kOther;
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail("text");`.
inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected(Error{std::move(message), kind});
}

}  // namespace tabulon

#endif  // TABULON_ERROR_HPP_
