/*
 * Turns a column name into a json tag name. The name is recased by JsonTagForm (lower camel,
 * snake, or as it is) and then passed through safeJsonName, which drops characters that would
 * break a tag and swaps a lone "-" for the field name.
 */
#include "model/json_name.hpp"

#include "model/names.hpp"

#include <cctype>
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// `name` without what a tag's name cannot hold; "-" becomes `field_name`.
std::string safeJsonName(std::string_view name, std::string_view field_name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t start = pos;
    // decodeUtf8 advances pos past one code point, so a kept character's original bytes, from
    // start to pos, are copied whole.
    const char32_t c = decodeUtf8(name, pos);
    const bool dropped =
        c == ',' || c == '"' || c == '\'' || c == '`' || c == '\\' || isUnicodeWhiteSpace(c);
    if (!dropped) out.append(name, start, pos - start);
  }
  if (out == "-") return std::string(field_name);
  return out;
}

// Digits count as lower here, so a capital after a digit starts a word: "v2Name" gives "v2_name".
bool isAsciiLower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string snakeCaseName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above, which make up multi-byte UTF-8 characters, skip this branch and are
    // copied unchanged.
    if (byte < 0x80 && !std::isalnum(byte)) {
      if (!out.empty() && out.back() != '_') out += '_';
      continue;
    }
    if (isAsciiUpper(c) && !out.empty() && out.back() != '_') {
      const bool after_lower = isAsciiLower(name[i - 1]);
      // At the 'S' of "HTTPServer" the previous 'P' is a capital and 'e' follows, so the '_' goes
      // before 'S', giving "http_server".
      const bool ends_acronym = isAsciiUpper(name[i - 1]) && i + 1 < name.size() &&
                                name[i + 1] >= 'a' && name[i + 1] <= 'z';
      if (after_lower || ends_acronym) out += '_';
    }
    out += isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (out.ends_with('_')) out.pop_back();
  return out;
}

std::string jsonName(std::string_view column_name, std::string_view field_name) {
  return safeJsonName(toCamelCaseLower(column_name), field_name);
}

std::string jsonTagName(JsonTagForm form, std::string_view column_name,
                        std::string_view field_name) {
  switch (form) {
    case JsonTagForm::kCamel:
      return jsonName(column_name, field_name);
    case JsonTagForm::kSnake:
      return safeJsonName(snakeCaseName(column_name), field_name);
    case JsonTagForm::kColumn:
      return safeJsonName(column_name, field_name);
    case JsonTagForm::kNone:
      return {};
  }
  return {};
}

}  // namespace tabulon
