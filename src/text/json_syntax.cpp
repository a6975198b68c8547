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

std::optional<JsonSyntaxError> walk(std::string_view s) {
  std::vector<char> open;  // '{' or '[' for each container being read
  Want want = Want::kValue;
  std::size_t pos = 0;
  std::optional<JsonSyntaxError> failure;
  const auto afterValue = [&] { want = open.empty() ? Want::kEnd : Want::kCommaOrClose; };
  for (;;) {
    while (pos < s.size() && isSpace(s[pos])) ++pos;
    if (pos == s.size()) {
      if (want == Want::kEnd) return std::nullopt;
      return JsonSyntaxError{pos, std::string(endMessage(want, open.empty() ? ' ' : open.back()))};
    }
    const char c = s[pos];
    switch (want) {
      case Want::kEnd:
        return JsonSyntaxError{pos, "unexpected text after the value"};
      case Want::kColon:
        if (c != ':') return JsonSyntaxError{pos, "expected ':' after the member name"};
        ++pos;
        want = Want::kValue;
        continue;
      case Want::kCommaOrClose: {
        const bool object = open.back() == '{';
        if (c == ',') {
          ++pos;
          want = object ? Want::kKey : Want::kValue;
        } else if (c == (object ? '}' : ']')) {
          ++pos;
          open.pop_back();
          afterValue();
        } else {
          return JsonSyntaxError{pos, object ? "expected ',' or '}' after object member"
                                             : "expected ',' or ']' after array element"};
        }
        continue;
      }
      case Want::kKeyOrClose:
      case Want::kKey:
        if (c == '}' && want == Want::kKeyOrClose) {
          ++pos;
          open.pop_back();
          afterValue();
          continue;
        }
        if (c != '"') {
          return JsonSyntaxError{pos, want == Want::kKeyOrClose
                                          ? "expected a member name in double quotes or '}'"
                                          : "expected a member name in double quotes"};
        }
        pos = scanString(s, pos, failure);
        if (failure) return failure;
        want = Want::kColon;
        continue;
      case Want::kValueOrClose:
        if (c == ']') {
          ++pos;
          open.pop_back();
          afterValue();
          continue;
        }
        break;
      case Want::kValue:
        break;
    }
    // A value.
    if (c == '{' || c == '[') {
      open.push_back(c);
      ++pos;
      want = c == '{' ? Want::kKeyOrClose : Want::kValueOrClose;
      continue;
    }
    if (c == '"') {
      pos = scanString(s, pos, failure);
    } else if (c == '-' || isDigit(c)) {
      pos = scanNumber(s, pos, failure);
    } else {
      bool matched = false;
      for (const std::string_view word : {"true", "false", "null"}) {
        if (s.substr(pos).starts_with(word)) {
          pos += word.size();
          matched = true;
          break;
        }
      }
      if (!matched) return JsonSyntaxError{pos, "expected a value"};
    }
    if (failure) return failure;
    afterValue();
  }
}

}  // namespace

std::optional<JsonSyntaxError> findJsonSyntaxError(std::string_view json) { return walk(json); }

std::string textPlace(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace tabulon
