// Fuzzes the configuration decoder: any bytes in, a Config or an error out,
// never a crash or an exception; every text it stores is well-formed UTF-8,
// and decoding the same bytes twice gives the same result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config.hpp"
#include "fuzz_check.hpp"
#include "text/utf8.hpp"

namespace {

using tabulon::isWellFormedUtf8;
using tabulon::fuzz::require;

void requireText(const std::string& text, std::string_view field) {
  require(isWellFormedUtf8(text), "decoded text is well-formed UTF-8", field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document = tabulon::fuzz::asText(data, size);
  const auto first = tabulon::decodeConfig(document);
  const auto second = tabulon::decodeConfig(document);
  require(first.has_value() == second.has_value(), "decoding is deterministic", document);
  if (!first) {
    require(first.error().message == second.error().message, "same error twice", document);
    return 0;
  }
  require(*first == *second, "same Config twice", document);
  requireText(first->OutputDir, "output_dir");
  requireText(first->ModuleName, "module_name");
  requireText(first->Style, "style");
  for (const auto& item : first->DbLisit) {
    requireText(item.Pkg, "pkg");
    requireText(item.Link, "link");
    requireText(item.DBName, "db_name");
    requireText(item.Const, "const");
    requireText(item.Style, "style");
    if (item.LinkEnv) requireText(*item.LinkEnv, "link_env");
    for (const auto& table : item.Table) requireText(table, "table");
  }
  return 0;
}
