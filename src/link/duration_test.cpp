/*
 * Table tests for parseDuration, using the default Redaction. One table holds inputs that must
 * parse to exact nanosecond counts, and the other holds inputs that must fail with exact messages.
 */
#include "link/duration.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tabulon {
namespace {

TEST(ParseDurationTest, ValidValuesInNanoseconds) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The limits come from 2562047h47m16s, which is 9223372036 s. Adding .854775807 s reaches
  // INT64_MAX, and .854775808 s is accepted only when negative. "0.5ns0.5ns" gives 0 because each
  // group is truncated on its own before the groups are added.
  const struct {
    std::string_view input;
    std::int64_t want;
  } cases[] = {
      {"0", 0},
      {"+0", 0},
      {"-0", 0},
      {"0s", 0},
      {"5s", 5'000'000'000},
      {"-2s", -2'000'000'000},
      {"+2s", 2'000'000'000},
      {"1m30s", 90'000'000'000},
      {"500ms", 500'000'000},
      {"1.5h", 5'400'000'000'000},
      {".5s", 500'000'000},
      {"5.s", 5'000'000'000},
      {"1h1h", 7'200'000'000'000},  // a unit may repeat
      {"1us", 1'000},
      {"1\xc2\xb5s", 1'000},  // micro sign
      {"1\xce\xbcs", 1'000},  // Greek mu
      {"1.9ns", 1},           // truncated, not rounded
      {"-1.9ns", -1},
      {"0.5ns0.5ns", 0},  // each group truncates on its own
      {"1.0000000001s", 1'000'000'000},
      {"0.000000001s", 1},
      {"1.0000000000000000000000000000001h", 3'600'000'000'000},
      // Exactly 1/36 h is 100 s; a digit string just above it must reach it.
      {"0.02777777777777777777777777777777778h", 100'000'000'000},
      {"0.02777777777777777777777777777777777h", 99'999'999'999},
      {"00000000000000000000000001ns", 1},
      {"9223372036854775807ns", kMax},
      {"2562047h47m16.854775807s", kMax},
      {"-9223372036854775808ns", kMin},
      {"-2562047h47m16.854775808s", kMin},
      {"9223372036.854775807s", kMax},
  };
  // The streamed error() is evaluated only when the assertion fails, that is, only when there is
  // no value. ASSERT stops at the first case that fails to parse.
  for (const auto& c : cases) {
    const auto got = parseDuration(c.input);
    ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error().message;
    EXPECT_EQ(got->count(), c.want) << c.input;
  }
}

// The order of the cases follows the checks. "1s." ends with a lone "." that reads as no group, so
// it is invalid. "1.2.3s" reads "1.2", whose unit stops at the second ".", so the unit is missing.
// "99999999999999999999x" fails on its unit first, but in "3000000h1x" the first group already
// overflows before "x" is reached.
TEST(ParseDurationTest, ErrorsInOrderOfChecks) {
  const struct {
    std::string_view input;
    std::string want;
  } cases[] = {
      {"", R"(time: invalid duration "")"},
      {"-", R"(time: invalid duration "-")"},
      {"+", R"(time: invalid duration "+")"},
      {"--1s", R"(time: invalid duration "--1s")"},
      {"s", R"(time: invalid duration "s")"},
      {" 5s", R"(time: invalid duration " 5s")"},
      {".s", R"(time: invalid duration ".s")"},
      {"-.s", R"(time: invalid duration "-.s")"},
      {"1s.", R"(time: invalid duration "1s.")"},
      {"5", R"(time: missing unit in duration "5")"},
      {"00", R"(time: missing unit in duration "00")"},
      {"1.5", R"(time: missing unit in duration "1.5")"},
      {"1h30", R"(time: missing unit in duration "1h30")"},
      {"1.2.3s", R"(time: missing unit in duration "1.2.3s")"},
      {"5 s", R"(time: unknown unit " s" in duration "5 s")"},
      {"1h 30m", R"(time: unknown unit "h " in duration "1h 30m")"},
      {"5S", R"(time: unknown unit "S" in duration "5S")"},
      {"1d", R"(time: unknown unit "d" in duration "1d")"},
      {"1s-", R"(time: unknown unit "s-" in duration "1s-")"},
      {"9223372036854775808ns", R"(time: invalid duration "9223372036854775808ns")"},
      {"-9223372036854775809ns", R"(time: invalid duration "-9223372036854775809ns")"},
      {"2562047h47m16.854775808s", R"(time: invalid duration "2562047h47m16.854775808s")"},
      {"99999999999999999999ns", R"(time: invalid duration "99999999999999999999ns")"},
      {"2562048h", R"(time: invalid duration "2562048h")"},
      {"9223372036854775807ns1ns", R"(time: invalid duration "9223372036854775807ns1ns")"},
      // The unit of a group is checked before its range.
      {"99999999999999999999x", R"(time: unknown unit "x" in duration "99999999999999999999x")"},
      // Groups are checked one after another.
      {"3000000h1x", R"(time: invalid duration "3000000h1x")"},
      // Quoting: bytes outside printable ASCII in hex, quote and backslash escaped.
      {"1\xc2\xb5", "time: unknown unit \"\\xc2\\xb5\" in duration \"1\\xc2\\xb5\""},
      {"1\xe5\xb0\x8f\xe6\x97\xb6",
       R"(time: unknown unit "\xe5\xb0\x8f\xe6\x97\xb6" in duration "1\xe5\xb0\x8f\xe6\x97\xb6")"},
      {"1\t\x7f", R"(time: unknown unit "\x09\x7f" in duration "1\x09\x7f")"},
      {"1\"\\", R"(time: unknown unit "\"\\" in duration "1\"\\")"},
      {"\xff", R"(time: invalid duration "\xff")"},
  };
  // ASSERT_FALSE makes sure error() is read only when parsing failed.
  for (const auto& c : cases) {
    const auto got = parseDuration(c.input);
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().message, c.want) << c.input;
  }
}

}  // namespace
}  // namespace tabulon
