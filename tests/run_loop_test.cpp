// End-to-end runs of the built binary: configuration failures, the table
// listing, the filter and the exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(RunLoopTest, ConfigurationFailuresStopWithStatusTwo) {
  const struct {
    const char* name;
    std::optional<std::string> config;  // nullopt: no file at all
    std::string message;
  } cases[] = {
      {"missing file", std::nullopt, "read config file error"},
      {"empty file", "", "unmarshal config file error"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "unmarshal config file error"},
      {"two documents", "{} {}", "unmarshal config file error"},
      {"wrong kind", R"({"output_dir": 5})", "unmarshal config file error"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.config) writeFile(dir.path() + "/tabulon.json", *c.config);
    const RunResult r = runTabulon(dir.path());
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_THAT(r.err, ::testing::StartsWith("panic: " + c.message + "\n\n")) << c.name;
  }
}

}  // namespace
}  // namespace tabulon::testing
