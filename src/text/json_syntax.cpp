#include "text/json_syntax.hpp"

#include <vector>

namespace tabulon {
namespace {

// What may come next.
enum class Want {
  kValue,         // a value (top level, after ':' or after ',' in an array)
  kValueOrClose,  // right after '['
  kKeyOrClose,    // right after '{'
  kKey,           // after ',' in an object
  kColon,         // after a member name
  kCommaOrClose,  // after an element or a member
  kEnd,           // after the top-level value
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The end of the string whose opening quote is at `pos`, or the failure.
std::size_t scanString(std::string_view s, std::size_t pos,
                       std::optional<JsonSyntaxError>& failure) {
  std::size_t i = pos + 1;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) {
      failure =
          JsonSyntaxError{i, "control character in a string (write it as an escape such as \\n)"};
      return i;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 == s.size()) break;
    const char e = s[i + 1];
    if (e == 'u') {
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        if (k >= s.size() || !isHexDigit(s[k])) {
          failure = JsonSyntaxError{i, "invalid escape: \\u needs four hexadecimal digits"};
          return i;
        }
      }
      i += 6;
    } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
      i += 2;
    } else {
      failure = JsonSyntaxError{i, "invalid escape in a string"};
      return i;
    }
  }
  failure = JsonSyntaxError{pos, "string not closed before the end of the text"};
  return i;
}

// The end of the number starting at `pos` (a '-' or a digit), or the failure.
std::size_t scanNumber(std::string_view s, std::size_t pos,
                       std::optional<JsonSyntaxError>& failure) {
  std::size_t i = pos;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i > start;
  };
  bool ok = true;
  if (s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else {
    ok = digits();
  }
  if (ok && i < s.size() && s[i] == '.') {
    ++i;
    ok = digits();
  }
  if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    ok = digits();
  }
  // "01", "1.e5" or "2x" are one bad token, not a number and then more.
  if (ok && i < s.size()) {
    const char c = s[i];
    if (isDigit(c) || c == '.' || c == '+' || c == '-' || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z')) {
      ok = false;
    }
  }
  if (!ok) failure = JsonSyntaxError{pos, "invalid number"};
  return i;
}

std::string_view endMessage(Want want, char container) {
  switch (want) {
    case Want::kValue:
    case Want::kValueOrClose:
      return "expected a value, found the end of the text";
    case Want::kKeyOrClose:
    case Want::kKey:
      return "expected a member name in double quotes, found the end of the text";
    case Want::kColon:
      return "expected ':' after the member name, found the end of the text";
    case Want::kCommaOrClose:
      return container == '{'
                 ? "expected ',' or '}' after object member, found the end of the text"
                 : "expected ',' or ']' after array element, found the end of the text";
    case Want::kEnd:
      break;
  }
  return "";
}

// Reads a JSON text token by token, knowing at each point what may come
// next; the first token that does not fit ends the walk with its error.
class Walker {
 public:
  explicit Walker(std::string_view s) : s_(s) {}

  std::optional<JsonSyntaxError> run() {
    for (;;) {
      while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
      if (pos_ == s_.size()) {
        if (want_ == Want::kEnd) return std::nullopt;
        return JsonSyntaxError{pos_,
                               std::string(endMessage(want_, open_.empty() ? ' ' : open_.back()))};
      }
      if (auto failure = step(s_[pos_])) return failure;
    }
  }

 private:
  using Step = std::optional<JsonSyntaxError>;

  Step step(char c) {
    switch (want_) {
      case Want::kEnd:
        return JsonSyntaxError{pos_, "unexpected text after the value"};
      case Want::kColon:
        if (c != ':') return JsonSyntaxError{pos_, "expected ':' after the member name"};
        ++pos_;
        want_ = Want::kValue;
        return std::nullopt;
      case Want::kCommaOrClose:
        return commaOrClose(c);
      case Want::kKeyOrClose:
      case Want::kKey:
        return key(c);
      case Want::kValueOrClose:
        if (c == ']') return close();
        return value(c);
      case Want::kValue:
        return value(c);
    }
    return std::nullopt;
  }

  Step commaOrClose(char c) {
    const bool object = open_.back() == '{';
    if (c == ',') {
      ++pos_;
      want_ = object ? Want::kKey : Want::kValue;
      return std::nullopt;
    }
    if (c == (object ? '}' : ']')) return close();
    return JsonSyntaxError{pos_, object ? "expected ',' or '}' after object member"
                                        : "expected ',' or ']' after array element"};
  }

  Step key(char c) {
    if (c == '}' && want_ == Want::kKeyOrClose) return close();
    if (c != '"') {
      return JsonSyntaxError{pos_, want_ == Want::kKeyOrClose
                                       ? "expected a member name in double quotes or '}'"
                                       : "expected a member name in double quotes"};
    }
    Step failure;
    pos_ = scanString(s_, pos_, failure);
    if (failure) return failure;
    want_ = Want::kColon;
    return std::nullopt;
  }

  Step value(char c) {
    if (c == '{' || c == '[') {
      open_.push_back(c);
      ++pos_;
      want_ = c == '{' ? Want::kKeyOrClose : Want::kValueOrClose;
      return std::nullopt;
    }
    Step failure;
    if (c == '"') {
      pos_ = scanString(s_, pos_, failure);
    } else if (c == '-' || isDigit(c)) {
      pos_ = scanNumber(s_, pos_, failure);
    } else if (!skipWord()) {
      return JsonSyntaxError{pos_, "expected a value"};
    }
    if (failure) return failure;
    afterValue();
    return std::nullopt;
  }

  // Steps over "true", "false" or "null" at the position, if one is there.
  bool skipWord() {
    for (const std::string_view word : {"true", "false", "null"}) {
      if (s_.substr(pos_).starts_with(word)) {
        pos_ += word.size();
        return true;
      }
    }
    return false;
  }

  // Steps over the closing bracket of the innermost container.
  Step close() {
    ++pos_;
    open_.pop_back();
    afterValue();
    return std::nullopt;
  }

  void afterValue() { want_ = open_.empty() ? Want::kEnd : Want::kCommaOrClose; }

  std::string_view s_;
  std::vector<char> open_;  // '{' or '[' for each container being read
  Want want_ = Want::kValue;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonSyntaxError> findJsonSyntaxError(std::string_view json) {
  return Walker(json).run();
}

TextPlace placeOf(std::string_view text, std::size_t offset) {
  TextPlace place;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

std::string textPlace(std::string_view text, std::size_t offset) {
  return placeText(placeOf(text, offset));
}

}  // namespace tabulon
