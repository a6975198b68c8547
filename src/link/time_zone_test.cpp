/*
 * Tests checkTimeZone against the real /usr/share/zoneinfo, so the accepted zones must be
 * installed on the machine that runs them; each row pairs one name with the exact message expected
 * when it fails.
 */
#include "link/time_zone.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

TEST(CheckTimeZoneTest, AcceptsBuiltInNamesAndSystemZones) {
  const std::string_view cases[] = {
      "", "UTC", "Local", "Europe/Paris", "America/New_York", "Etc/GMT+5", "Asia/Shanghai"};
  for (const auto name : cases) {
    const auto got = checkTimeZone(name);
    // The streamed text is evaluated only when the expectation fails, so error() is read only when
    // there is no value.
    EXPECT_TRUE(got.has_value()) << name << ": " << got.error().message;
  }
}

TEST(CheckTimeZoneTest, RejectsPathsAndUnknownNames) {
  const struct {
    std::string_view input;
    // The whole message is compared. For the NUL row it is the 18-character prefix plus the
    // 14-byte name, 32 bytes in all, so the NUL and the x must appear in it.
    std::string want;
  } cases[] = {
      {"../etc/passwd", "time: invalid location name"},
      {"Europe/../UTC", "time: invalid location name"},
      {"/etc/localtime", "time: invalid location name"},
      {"\\UTC", "time: invalid location name"},
      {"Nowhere/Land", "unknown time zone Nowhere/Land"},
      {"utc", "unknown time zone utc"},  // names are case-sensitive
      {"local", "unknown time zone local"},
      {"Europe", "unknown time zone Europe"},  // a directory, not a zone
      {"Europe/Paris/", "unknown time zone Europe/Paris/"},
      {"zone.tab", "unknown time zone zone.tab"},  // a file, but not TZif
      {std::string_view("Europe/Paris\0x", 14),
       std::string("unknown time zone Europe/Paris\0x", 32)},
  };
  for (const auto& c : cases) {
    const auto got = checkTimeZone(c.input);
    // ASSERT ends the test here, so error() below is never read from a success.
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().message, c.want) << c.input;
  }
}

}  // namespace
}  // namespace tabulon
