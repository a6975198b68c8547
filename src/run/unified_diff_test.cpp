#include "run/unified_diff.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::TempDir;
using testing::writeFile;

TEST(UnifiedDiffTest, ShowsChangedLinesWithThreeLinesOfContext) {
  const struct {
    std::string before, after, want;
  } cases[] = {
      {"same\n", "same\n", ""},
      {"1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nfive\n6\n7\n8\n",
       "--- a\n+++ b\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"", "new\n", "--- a\n+++ b\n@@ -0,0 +1,1 @@\n+new\n"},
      {"x\ny", "x\ny\n",
       "--- a\n+++ b\n@@ -1,2 +1,2 @@\n x\n-y\n\\ No newline at end of file\n+y\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unifiedDiff(c.before, c.after, "a", "b"), c.want) << c.before;
  }
}

// The compared files may hold anything: what would steer a terminal is
// shown escaped, while tabs, quotes, backslashes and other text stay.
TEST(UnifiedDiffTest, ShowsControlCharactersAndBadUtf8Escaped) {
  const struct {
    std::string line, shown;
  } cases[] = {
      {"\tId int `json:\"id\"` // 名称 \\n", "\tId int `json:\"id\"` // 名称 \\n"},
      {"\x1b]0;owned\a\x1b[2J", "\\x1b]0;owned\\a\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\xff\xc3(", "\\xff\\xc3("},
      {"crlf\r", "crlf\\r"},
      {"\x7f\u0085\u202eevil\u2028", "\\x7f\\u0085\\u202eevil\\u2028"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unifiedDiff("x\n", c.line + "\n", "a", "b"),
              "--- a\n+++ b\n@@ -1,1 +1,1 @@\n-x\n+" + c.shown + "\n")
        << c.shown;
  }
  EXPECT_EQ(unifiedDiff("", "\x1b", "a\x1b", "b\a"),
            "--- a\\x1b\n+++ b\\a\n@@ -0,0 +1,1 @@\n+\\x1b\n\\ No newline at end of file\n");
}

// patch(1) turns the first text into the second with the diff, also when
// the hunks are far apart, lines are only added or only removed, and the
// first text is the longer one.
TEST(UnifiedDiffTest, PatchAppliesTheDiff) {
  std::string numbers;
  for (int i = 1; i <= 40; ++i) numbers += std::to_string(i) + "\n";
  std::string edited = numbers;
  edited.replace(edited.find("3\n"), 2, "three\nand more\n");
  edited.erase(edited.find("20\n"), 6);
  edited += "41\n";
  const std::pair<std::string, std::string> cases[] = {
      {numbers, edited}, {edited, numbers}, {numbers, ""}, {"", numbers}, {"a\nb\nc\n", "c\nb\na"},
  };
  for (const auto& [before, after] : cases) {
    TempDir dir;
    writeFile(dir.path() + "/file", before);
    writeFile(dir.path() + "/diff", unifiedDiff(before, after, "file", "file (generated)"));
    const auto r = runProgram({"/usr/bin/patch", "--quiet", "--force", "file", "diff"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err << readFile(dir.path() + "/diff");
    EXPECT_EQ(readFile(dir.path() + "/file"), after) << readFile(dir.path() + "/diff");
  }
}

}  // namespace
}  // namespace tabulon
