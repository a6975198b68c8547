/*
 * Runs readFileHead over a regular file, symbolic links, a FIFO, a device, a directory, missing
 * paths and a NUL byte, comparing one printed form per case.
 */
#include "output/regular_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(RegularFileTest, ReadsTheHeadOfRegularFilesOnlyAndNeverBlocks) {
  TempDir dir;
  const std::string d = dir.path();
  writeFile(d + "/file", "0123456789");
  ASSERT_EQ(symlink("file", (d + "/link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (d + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (d + "/zero").c_str()), 0);
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);  // opening it to read would block
  ASSERT_EQ(mkdir((d + "/dir").c_str(), 0755), 0);
  const struct {
    std::string path;
    std::size_t limit;
    std::string want;  // "<none>" for nothing there, "error: ..." for a failure
  } cases[] = {
      {d + "/file", 100, "0123456789"},
      {d + "/file", 4, "0123"},
      {d + "/file", 0, ""},
      {d + "/missing", 4, "<none>"},
      {d + "/file/below", 4, "<none>"},
      {d + "/link", 4, "error: open " + d + "/link: too many levels of symbolic links"},
      {d + "/dangling", 4, "error: open " + d + "/dangling: too many levels of symbolic links"},
      {d + "/zero", 4, "error: open " + d + "/zero: too many levels of symbolic links"},
      {d + "/fifo", 4, "error: open " + d + "/fifo: not a regular file"},
      {"/dev/zero", 4, "error: open /dev/zero: not a regular file"},
      {d + "/dir", 4, "error: open " + d + "/dir: is a directory"},
      {d + std::string("/fi\0le", 6), 4,
       "error: open \"" + d + "/fi\\x00le\": path holds a NUL byte"},
  };
  for (const auto& c : cases) {
    const auto got = readFileHead(c.path, c.limit);
    const std::string shown =
        !got ? "error: " + got.error().message : (*got ? **got : std::string("<none>"));
    EXPECT_EQ(shown, c.want) << c.path;
  }
}

}  // namespace
}  // namespace tabulon
