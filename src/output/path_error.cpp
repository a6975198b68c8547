#include "output/path_error.hpp"

#include <string.h>

#include <string>

#include "text/go_quote.hpp"

namespace tabulon {

Error pathError(std::string_view op, std::string_view path, int errnum) {
  // strerrordesc_np gives the English text whatever the locale, and unlike
  // strerror it keeps no shared buffer.
  const char* description = strerrordesc_np(errnum);
  std::string message = description ? std::string(description) : "errno " + std::to_string(errnum);
  if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z') {
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  }
  std::string text;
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
