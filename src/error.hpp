// Error values shared by every module.
//
// An Error carries the exact message text the user will see. It is built
// where the failure happens and passed up unchanged; only the run loop turns
// it into output.
#ifndef TABULON_ERROR_HPP_
#define TABULON_ERROR_HPP_

#include <expected>
#include <string>
#include <utility>

namespace tabulon {

struct Error {
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail("text");`.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace tabulon

#endif  // TABULON_ERROR_HPP_
