#include "text/json_repair.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

TEST(RepairJsonTest, KeepsWellFormedDocumentsByteForByte) {
  const std::string_view cases[] = {
      "",
      R"({"a": [1, 2.5e3, true, null], "b": {"c": "d"}})",
      R"("\ud83d\ude00 \uD83D\uDE00 \u00e9 \u0000")",  // proper pairs, either case
      R"("\\ud800")",                                  // an escaped backslash, then text
      R"("a\"\ud83d\ude00\\" "\n\t\/\b\f\r")",
      "\"\xe6\x98\xb5\xe7\xa7\xb0 \xf0\x9f\x98\x80\"",  // well-formed multibyte text
  };
  for (const auto& in : cases) EXPECT_EQ(repairJson(in), in) << in;
}

TEST(RepairJsonTest, ReplacesLoneSurrogateEscapes) {
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {
      {R"("\ud800")", R"("\ufffd")"},
      {R"("\uDBFF")", R"("\ufffd")"},
      {R"("\udc00")", R"("\ufffd")"},
      {R"("\ud800A")", R"("\ufffdA")"},
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},
      {R"("\ud800\ud83d\ude00")", R"("\ufffd\ud83d\ude00")"},  // a pair after a lone half
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")"},              // reversed halves
      {R"("\ud83d\\ude00")", R"("\ufffd\\ude00")"},            // the low half is escaped text
      {R"({"k\udfff": "\ud800"})", R"({"k\ufffd": "\ufffd"})"},
      {R"("\ud800)", R"("\ufffd)"},  // unterminated: the parser rejects it later
  };
  for (const auto& c : cases) EXPECT_EQ(repairJson(c.in), c.want) << c.in;
}

TEST(RepairJsonTest, ReplacesMalformedBytesInsideStringsOnly) {
  const std::string fffd = "\xef\xbf\xbd";
  const struct {
    std::string_view in;
    std::string want;
  } cases[] = {
      {"\"\xff\"", "\"" + fffd + "\""},
      {"\"a\xe6\x98\"", "\"a" + fffd + fffd + "\""},           // truncated sequence
      {"\"\xed\xa0\x80\"", "\"" + fffd + fffd + fffd + "\""},  // encoded surrogate
      {"\"\xc0\xaf\"", "\"" + fffd + fffd + "\""},             // overlong
      {"{\"\x80\":1}", "{\"" + fffd + "\":1}"},                // in a key
      {"\"a\\\"\xff\"", "\"a\\\"" + fffd + "\""},              // after an escaped quote
      {"\"\\\\\"\xff", "\"\\\\\"\xff"},                        // the string ended before
      {"[\xff]", "[\xff]"},                                    // outside: left as it is
      {"{\"a\":1}\xfe", "{\"a\":1}\xfe"},
      {"\"\\\xff\"", "\"\\" + fffd + "\""},  // a bad escape stays bad
      {std::string_view("\"\x01\x00\"", 4), std::string("\"\x01\x00\"", 4)},  // control bytes
  };
  for (const auto& c : cases) EXPECT_EQ(repairJson(c.in), c.want) << c.in;
}

TEST(RepairJsonTest, ReplacesOnlyGrammaticalNumbersBeyondDoubleRange) {
  const std::string big_integer = "1" + std::string(400, '0');
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"[1e999, -1e400, 1E+309, 0.5e99999]", "[0, 0, 0, 0]"},
      {"[" + big_integer + "]", "[0]"},
      {"{\"n\":1e999}", "{\"n\":0}"},
      // In range, or too small: kept as written.
      {"[0, -0.0, 1.7976931348623157e308, 1e-999, 123456789012345678901234567890]",
       "[0, -0.0, 1.7976931348623157e308, 1e-999, 123456789012345678901234567890]"},
      // Not numbers, so the parser must still see and reject them.
      {"[01e999, 1e999.5, --1e999, 1e999e1, +1e999]",
       "[01e999, 1e999.5, --1e999, 1e999e1, +1e999]"},
      // Inside strings nothing changes, escaped quotes included.
      {R"(["1e999", "a\"1e999", "\\", 1e999])", R"(["1e999", "a\"1e999", "\\", 0])"},
      {"true false null", "true false null"},
  };
  for (const auto& c : cases) EXPECT_EQ(repairJson(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tabulon
