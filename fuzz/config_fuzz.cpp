// Fuzzes the configuration decoder: any bytes in, a Config or an error out,
// never a crash or an exception; every text it stores is well-formed UTF-8,
// and decoding the same bytes twice gives the same result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "run/config.hpp"
#include "text/utf8.hpp"

namespace {

using tabulon::Config;
using tabulon::isWellFormedUtf8;
using tabulon::fuzz::require;

void requireText(const std::string& text, std::string_view field) {
  require(isWellFormedUtf8(text), "decoded text is well-formed UTF-8", field);
}

bool sameConfig(const Config& a, const Config& b) {
  if (a.OutputDir != b.OutputDir || a.ModuleName != b.ModuleName) return false;
  if (a.DbLisit.size() != b.DbLisit.size()) return false;
  for (std::size_t i = 0; i < a.DbLisit.size(); ++i) {
    const auto& x = a.DbLisit[i];
    const auto& y = b.DbLisit[i];
    if (x.Pkg != y.Pkg || x.Link != y.Link || x.DBName != y.DBName || x.Table != y.Table ||
        x.Const != y.Const) {
      return false;
    }
  }
  return true;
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
  require(sameConfig(*first, *second), "same Config twice", document);
  requireText(first->OutputDir, "output_dir");
  requireText(first->ModuleName, "module_name");
  for (const auto& item : first->DbLisit) {
    requireText(item.Pkg, "pkg");
    requireText(item.Link, "link");
    requireText(item.DBName, "db_name");
    requireText(item.Const, "const");
    for (const auto& table : item.Table) requireText(table, "table");
  }
  return 0;
}
