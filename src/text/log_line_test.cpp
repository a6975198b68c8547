/*
 * Checks the zero padding of the time stamp and that each line ends with exactly one line feed.
 */
#include "text/log_line.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(LogLineTest, LogLineHasZeroPaddedLocalTimeAndOneLineFeed) {
  // tm_year counts from 1900 and tm_mon from 0, so these fields print as 2026/01/05 07:03:09.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 3;
  t.tm_sec = 9;
  const struct {
    std::string_view message;
    std::string want;
  } cases[] = {
      {"Failed to get tables:x", "2026/01/05 07:03:09 Failed to get tables:x\n"},
      {"ends with newline\n", "2026/01/05 07:03:09 ends with newline\n"},
      {"", "2026/01/05 07:03:09 \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatLogLine(t, c.message), c.want) << c.message;
  }
}

}  // namespace
}  // namespace tabulon
