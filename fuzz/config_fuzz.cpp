// Fuzzes the configuration decoder: any bytes in, a Config or an error out,
// never a crash or an exception; every text it stores is well-formed UTF-8,
// and decoding the same bytes twice gives the same result.
//
// The decoder reads the document with two JSON readers: nlohmann's parser
// (on the text after repairJson) fills the Config, and findJsonSyntaxError
// names the place of a syntax error. They must agree on every input: a
// document the one refuses the other refuses too, and a syntax error is
// then reported at the place findJsonSyntaxError names, never by the
// parser's byte position.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/config.hpp"
#include "fuzz_check.hpp"
#include "text/json_repair.hpp"
#include "text/json_syntax.hpp"
#include "text/utf8.hpp"

namespace {

using tabulon::isWellFormedUtf8;
using tabulon::fuzz::require;

void requireText(const std::string& text, std::string_view field) {
  require(isWellFormedUtf8(text), "decoded text is well-formed UTF-8", field);
}

// The two readers agree on whether `document` is one JSON value. The
// decoder refuses a byte-order mark and a NUL byte before either reader
// sees the text, so such documents are not compared.
void requireReadersAgree(std::string_view document) {
  if (document.starts_with("\xEF\xBB\xBF") || document.find('\0') != std::string_view::npos) {
    return;
  }
  const std::string repaired = tabulon::repairJson(document);
  const bool parser_accepts = nlohmann::json::accept(repaired, /*ignore_comments=*/false);
  const auto syntax = tabulon::findJsonSyntaxError(document);
  require(parser_accepts == !syntax.has_value(),
          parser_accepts ? "the syntax walk refuses what the parser accepts"
                         : "the parser refuses what the syntax walk accepts",
          document);
  if (!syntax) return;
  const auto decoded = tabulon::decodeConfig(document);
  require(!decoded && decoded.error().place == tabulon::placeOf(document, syntax->offset) &&
              decoded.error().message == syntax->message,
          "a syntax error is reported at the syntax walk's place", document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document = tabulon::fuzz::asText(data, size);
  requireReadersAgree(document);
  const auto first = tabulon::decodeConfig(document);
  const auto second = tabulon::decodeConfig(document);
  require(first.has_value() == second.has_value(), "decoding is deterministic", document);
  if (!first) {
    require(first.error().message == second.error().message &&
                first.error().place == second.error().place,
            "same error twice", document);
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
