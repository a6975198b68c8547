/*
 * Checks that findJsonSyntaxError stops at the first token that does not fit, with the right line,
 * column and expectation, and accepts what the configuration reader repairs inside strings.
 */
#include "text/json_syntax.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

// "line:column: message", or "ok".
std::string describe(std::string_view json) {
  const auto error = findJsonSyntaxError(json);
  if (!error) return "ok";
  return textPlace(json, error->offset) + ": " + error->message;
}

TEST(JsonSyntaxTest, NamesThePlaceAndWhatWasExpected) {
  const struct {
    std::string_view json;
    std::string want;
  } cases[] = {
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "3:7: expected ':' after the member name"},
      {"{\n  \"a\": [1, 2\n  \"b\": 3\n}", "3:3: expected ',' or ']' after array element"},
      {"{\"a\": 1\n \"b\": 2}", "2:2: expected ',' or '}' after object member"},
      {"{\"a\": \"open\n}",
       "1:12: control character in a string (write it as an escape such as \\n)"},
      {"[\"abc", "1:2: string not closed before the end of the text"},
      {"[1, 2,]", "1:7: expected a value"},
      {"[-]", "1:2: invalid number"},
      {"[1.]", "1:2: invalid number"},
      {"[tru]", "1:2: expected a value"},
      {"{\"a\":1}}", "1:8: unexpected text after the value"},
      // Accepted: what the configuration reader repairs inside strings.
      {"{\"\xff\": \"\\ud800\", \"b\": [true, false, null, -0.5e+3, {}]}", "ok"},
  };
  // String failures point at the opening quote ("1:2" for "[\"abc") and number failures at the
  // number's first byte.
  for (const auto& c : cases) EXPECT_EQ(describe(c.json), c.want) << c.json;
}

}  // namespace
}  // namespace tabulon
