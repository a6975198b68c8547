/*
 * Checks the wording of pathError, then how createDirectories treats new, existing and oddly
 * spelled paths, a regular file in the way, an empty path and a NUL byte, each inside a fresh
 * TempDir.
 */
#include "output/directories.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "output/path_error.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::TempDir;
using testing::writeFile;

// Each expected text is the system's, first letter lower-cased, behind "op path: ".
TEST(PathErrorTest, LowerCasesTheSystemText) {
  const struct {
    std::string_view op;
    int errnum;
    std::string want;
  } cases[] = {
      {"open", EACCES, "open out/model/x.go: permission denied"},
      {"mkdir", ENOTDIR, "mkdir out/model/x.go: not a directory"},
      {"write", ENOSPC, "write out/model/x.go: no space left on device"},
      {"close", EIO, "close out/model/x.go: input/output error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathError(c.op, "out/model/x.go", c.errnum).message, c.want) << c.want;
  }
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(DirectoriesTest, CreatesMissingParents) {
  TempDir dir;
  const std::string base = dir.path();
  ASSERT_EQ(mkdir((base + "/exists").c_str(), 0755), 0);
  // Besides new and existing paths, a doubled slash, a "." component, a trailing slash and ".."
  // through an existing directory must all end in a directory.
  const std::string cases[] = {
      base + "/out/model",
      base + "/out/model",  // existing directory
      base + "/exists",    base + "/a//b/./c/", base + "/exists/../d",
  };
  for (const auto& path : cases) {
    const Result<void> got = createDirectories(path, 0755);
    EXPECT_TRUE(got.has_value()) << path << ": " << got.error().message;
    EXPECT_TRUE(isDirectory(path)) << path;
  }
  struct stat st;
  ASSERT_EQ(stat((base + "/out").c_str(), &st), 0);
  // umask(0) returns the current mask and the second call restores it; only "out", made as a
  // prefix in the loop, is checked against 0755 less that mask.
  EXPECT_EQ(
      st.st_mode & 0777, 0755 & ~[] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
      }());
}

TEST(DirectoriesTest, AFileInThePathFails) {
  TempDir dir;
  const std::string file = dir.path() + "/out";
  writeFile(file, "x");
  // For file/model/deeper the prefix naming the file meets EEXIST and is passed over, so the error
  // names file/model, where mkdir first reports ENOTDIR; the empty path has no prefixes and its
  // one mkdir gives ENOENT.
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {file, "mkdir " + file + ": not a directory"},
      {file + "/model", "mkdir " + file + "/model: not a directory"},
      {file + "/model/deeper", "mkdir " + file + "/model: not a directory"},
      {"", "mkdir : no such file or directory"},
      // The system would read only "<file>", which exists.
      {file + std::string("\0/model", 7),
       "mkdir \"" + file + "\\x00/model\": path holds a NUL byte"},
  };
  for (const auto& c : cases) {
    const Result<void> got = createDirectories(c.path, 0755);
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_EQ(got.error().message, c.want) << c.path;
  }
}

}  // namespace
}  // namespace tabulon
