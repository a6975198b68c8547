#include "model/json_name.hpp"

#include "model/names.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {

std::string jsonName(std::string_view column_name, std::string_view field_name) {
  const std::string camel = toCamelCaseLower(column_name);
  std::string out;
  out.reserve(camel.size());
  std::size_t pos = 0;
  while (pos < camel.size()) {
    const std::size_t start = pos;
    const char32_t c = decodeUtf8(camel, pos);
    const bool dropped =
        c == ',' || c == '"' || c == '\'' || c == '`' || c == '\\' || isUnicodeWhiteSpace(c);
    if (!dropped) out.append(camel, start, pos - start);
  }
  if (out == "-") return std::string(field_name);
  return out;
}

}  // namespace tabulon
