/*
 * Builds the "op path: message" Error values the file helpers return, from an errno or from a
 * fixed reason.
 */
#include "output/path_error.hpp"

#include <string.h>

#include <string>

#include "text/go_quote.hpp"
#include "text/system_reason.hpp"

namespace tabulon {

Error pathError(std::string_view op, std::string_view path, int errnum) {
  // strerrordesc_np gives the English text whatever the locale, and unlike
  // strerror it keeps no shared buffer.
  const char* description = strerrordesc_np(errnum);
  // When strerrordesc_np has no text for errnum, the message is "errno " followed by the number.
  const std::string message =
      description ? lowerFirstLetter(description) : "errno " + std::to_string(errnum);
  std::string text;
  // The 3 covers the space after op and the ": " after path.
  text.reserve(op.size() + path.size() + message.size() + 3);
  text.append(op).append(" ").append(path).append(": ").append(message);
  return Error{std::move(text)};
}

Error nulInPathError(std::string_view op, std::string_view path) {
  return Error{std::string(op) + " " + quoteText(path) + ": path holds a NUL byte"};
}

Error notRegularFileError(std::string_view op, std::string_view path) {
  return Error{std::string(op) + " " + std::string(path) + ": not a regular file"};
}

}  // namespace tabulon
