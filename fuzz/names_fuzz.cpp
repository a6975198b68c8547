// Fuzzes the name converters: any bytes in, well-formed UTF-8 out. The case
// mappings are one code point to one code point, so the number of code
// points is fixed by the input: camel case drops exactly the underscores,
// snake case adds exactly one underscore per ASCII capital after the first
// code point. A converted name made of Go identifier characters becomes,
// through exportedGoName, an identifier Go exports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "model/go_names.hpp"
#include "model/names.hpp"
#include "model/singular_name.hpp"
#include "text/go_grammar.hpp"
#include "text/utf8.hpp"

namespace {

using tabulon::fuzz::require;

std::size_t codePoints(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) tabulon::decodeUtf8(s, pos);
  return count;
}

void checkExported(const std::string& camel, std::string_view name) {
  const std::string exported = tabulon::exportedGoName(camel);
  if (!tabulon::isMadeOfGoIdentifierCharacters(camel)) {
    require(exported == camel, "a name no prefix can save stays as it is", name);
    return;
  }
  require(exported == camel || exported == "X" + camel, "only an X is ever put in front", name);
  require(tabulon::isExportedGoIdentifier(exported), "the name becomes an exported identifier",
          name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = tabulon::fuzz::asText(data, size);
  const std::size_t points = codePoints(name);
  std::size_t underscores = 0;
  std::size_t later_capitals = 0;
  {
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < name.size(); ++index) {
      const char32_t c = tabulon::decodeUtf8(name, pos);
      if (c == U'_') ++underscores;
      if (index > 0 && c >= U'A' && c <= U'Z') ++later_capitals;
    }
  }

  for (const std::string& camel : {tabulon::toCamelCase(name), tabulon::toCamelCaseLower(name)}) {
    require(tabulon::isWellFormedUtf8(camel), "camel case is well-formed UTF-8", name);
    require(camel.find('_') == std::string::npos, "camel case drops every underscore", name);
    require(codePoints(camel) == points - underscores, "camel case keeps the code points", name);
  }
  checkExported(tabulon::toCamelCase(name), name);

  const std::string snake = tabulon::toSnakeCase(name);
  require(tabulon::isWellFormedUtf8(snake), "snake case is well-formed UTF-8", name);
  require(codePoints(snake) == points + later_capitals, "snake case adds one _ per capital", name);
  require((snake.find('/') == std::string::npos) == (name.find('/') == std::string_view::npos),
          "snake case makes no slash and keeps every slash", name);

  const std::string singular = tabulon::singularName(name);
  require(!tabulon::isWellFormedUtf8(name) || tabulon::isWellFormedUtf8(singular),
          "the singular of a well-formed name is well-formed", name);
  require(singular.size() + 8 >= name.size() && singular.size() <= name.size() + 8,
          "the singular changes the last word only", name);
  return 0;
}
