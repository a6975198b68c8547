/*
 * Tests parseInt64 table by table: each input yields either its decimal value or a message quoting
 * the input with a reason, and a second test checks which text the message quotes.
 */
#include "text/integer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

TEST(ParseInt64Test, AcceptsOneSignAndDigitsOnly) {
  const struct {
    std::string_view input;
    // A leading ':' marks a failure: the loop puts the quoted-input prefix before it, so ""
    // expects that prefix with empty quotes.
    std::string want;  // the value, or the reason after the quoted text
  } cases[] = {
      {"1024", "1024"},
      {"+1024", "1024"},
      {"-1", "-1"},
      {"-0", "0"},
      {"007", "7"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", ": value out of range"},
      {"-9223372036854775809", ": value out of range"},
      {"99999999999999999999", ": value out of range"},
      {"", ": invalid syntax"},
      {"+", ": invalid syntax"},
      {"-", ": invalid syntax"},
      {"+-5", ": invalid syntax"},
      {"--1", ": invalid syntax"},
      {" 1", ": invalid syntax"},
      {"1 ", ": invalid syntax"},
      {"1_000", ": invalid syntax"},
      {"0x10", ": invalid syntax"},
      {"1e3", ": invalid syntax"},
      {"64M", ": invalid syntax"},
      {"99999999999999999999x", ": invalid syntax"},
  };
  for (const auto& c : cases) {
    const auto got = parseInt64(c.input);
    const std::string prefix = "strconv.ParseInt: parsing \"" + std::string(c.input) + "\"";
    // Both outcomes are compared as text, a value through to_string, so "007" must give "7" and
    // "-0" give "0".
    EXPECT_EQ(got ? std::to_string(*got) : got.error().message,
              c.want.starts_with(':') ? prefix + c.want : c.want)
        << c.input;
  }
}

TEST(ParseInt64Test, MessageShowsOnlyTheShownText) {
  // The second argument is what the message quotes in place of "9x".
  EXPECT_EQ(parseInt64("9x", "***").error().message,
            "strconv.ParseInt: parsing \"***\": invalid syntax");
}

}  // namespace
}  // namespace tabulon
