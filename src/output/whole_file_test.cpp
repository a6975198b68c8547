/*
 * Tests writeWholeFile, each in its own TempDir, checking content, permission bits, owner and
 * group, and inode identity after a write. They also check how it refuses links, non-regular
 * files, NUL-bearing paths and a missing directory. Most tests end by listing the directory with
 * namesIn to show that no temporary file was left behind. The two tests that lower RLIMIT_FSIZE
 * call ignoreFileSizeSignal first and restore the saved limit before asserting anything, so a
 * failed assertion never leaves the process limited.
 */
#include "output/whole_file.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/file_size_signal.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::pathExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Much shorter than the old contents the tests write first, so any old tail left in the file would
// fail a content comparison.
constexpr std::string_view kModel = "package model\n\ntype UserInfo struct {\n}\n";

// Text of 300 000 bytes, several times what a single write hands over.
std::string largeText() {
  std::string text;
  // Each line is 16 bytes or more ("\tColumn0 string\n" is 16), and the loop stops at the first
  // size of 300000 or past it, so the text may run a few bytes over.
  for (int i = 0; text.size() < 300000; ++i) text += "\tColumn" + std::to_string(i) + " string\n";
  return text;
}

TEST(WholeFileTest, ReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.path() + "/user_info.go";
  // At 100000 bytes the old content is far longer than kModel, so the new file only compares equal
  // if nothing of the old one is left.
  writeFile(path, std::string(100000, 'x'));
  ASSERT_TRUE(writeWholeFile(path, kModel).has_value());
  EXPECT_EQ(readFile(path), std::string(kModel));
}

TEST(WholeFileTest, LargeFileIsWrittenWhole) {
  const std::string data = largeText();
  TempDir dir;
  const std::string path = dir.path() + "/wide.go";
  ASSERT_TRUE(writeWholeFile(path, data).has_value());
  const std::string text = readFile(path);
  EXPECT_EQ(text, data);
}

// The names in `dir`, so that a test can show no temporary file was left.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // The order of directory_iterator is unspecified, so the names are sorted before they are
  // compared with a fixed list.
  std::ranges::sort(names);
  return names;
}

TEST(WholeFileTest, OnlyARegularFileIsReplaced) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo.go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The FIFO and both character devices must be refused when the existing path is opened, before
  // any temporary file is created.
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/full")}) {
    const Result<void> got = writeWholeFile(path, kModel);
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error().message, "open " + path + ": not a regular file");
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"fifo.go"});
}

TEST(WholeFileTest, AReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
  TempDir dir;
  const std::string kept = dir.path() + "/kept.go";
  writeFile(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  // With umask 027 a new file gets 0666 & ~027 = 0640, while the kept file's 0604 would lose its
  // other-read bit under the umask. That is why 0604 shows that fchmod restored the old bits
  // exactly.
  const mode_t umask_bits = umask(027);
  const Result<void> replaced = writeWholeFile(kept, kModel);
  const Result<void> created = writeWholeFile(dir.path() + "/new.go", kModel);
  // Restored before the assertions, so a failing ASSERT cannot return with the process umask still
  // changed.
  umask(umask_bits);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  ASSERT_TRUE(created.has_value()) << created.error().message;
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat((dir.path() + "/new.go").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"kept.go", "new.go"}));
}

TEST(WholeFileTest, ALinkAsTheFileIsNeverFollowedButLinkedDirectoriesAre) {
  TempDir dir;
  const std::string target = dir.path() + "/users_own_file";
  const std::string real_dir = dir.path() + "/real";
  ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
  writeFile(target, "precious");
  // linked.go points at an existing file, dangling.go at a name that does not exist, and out is a
  // link to the directory holding both.
  ASSERT_EQ(symlink(target.c_str(), (real_dir + "/linked.go").c_str()), 0);
  ASSERT_EQ(symlink((dir.path() + "/missing").c_str(), (real_dir + "/dangling.go").c_str()), 0);
  ASSERT_EQ(symlink(real_dir.c_str(), (dir.path() + "/out").c_str()), 0);

  for (const std::string name : {"linked.go", "dangling.go"}) {
    const std::string path = dir.path() + "/out/" + name;
    const Result<void> got = writeWholeFile(path, kModel);
    ASSERT_FALSE(got.has_value()) << name;
    // Both links fail with ELOOP's message, so a dangling link is not taken for a missing file
    // that could be created.
    EXPECT_EQ(got.error().message, "open " + path + ": too many levels of symbolic links");
  }
  EXPECT_EQ(readFile(target), "precious");
  // The dangling link's target was not created through the link.
  EXPECT_FALSE(pathExists(dir.path() + "/missing"));

  // A link among the directories on the way is followed.
  const Result<void> through_link = writeWholeFile(dir.path() + "/out/user_info.go", kModel);
  ASSERT_TRUE(through_link.has_value()) << through_link.error().message;
  EXPECT_EQ(readFile(real_dir + "/user_info.go"), std::string(kModel));
}

TEST(WholeFileTest, APathWithANulByteIsNeverHandedToTheSystem) {
  TempDir dir;
  // The length argument keeps the embedded NUL; the constructor without a length would stop at it.
  const std::string path = dir.path() + std::string("/x\0y.go", 7);
  const Result<void> got = writeWholeFile(path, kModel);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "open \"" + dir.path() + "/x\\x00y.go\": path holds a NUL byte");
  // A file named "x" is what the system would create if the path were passed as a C string, so its
  // absence shows the call never reached the system.
  EXPECT_FALSE(pathExists(dir.path() + "/x"));
}

TEST(WholeFileTest, AWriteStoppedByTheFileSizeLimitLeavesTheOldFileAndNoTemporaryFile) {
  const std::string data = largeText();
  TempDir dir;
  const std::string path = dir.path() + "/wide.go";
  const std::string old_model = std::string(kModel);
  writeFile(path, old_model);

  // Past the limit a write is cut short, then fails with EFBIG.
  constexpr rlim_t kLimit = 100000;
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  // Without it, the signal the system sends would end the test process.
  ignoreFileSizeSignal();
  ignoreFileSizeSignal();  // a second call changes nothing
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Result<void> got = writeWholeFile(path, data);
  setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "write " + path + ": file too large");
  // The file has one link, so it goes through rename; the failed temporary write leaves the old
  // file as it was.
  EXPECT_EQ(readFile(path), old_model);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"wide.go"});
}

// A rename would leave the other names of a hard-linked file with the old
// content: such a file is rewritten through its own inode, and a write that
// cannot fit changes neither name.
TEST(WholeFileTest, AHardLinkedFileIsRewrittenInPlaceAndKeepsItsLinks) {
  TempDir dir;
  const std::string path = dir.path() + "/user_info.go";
  const std::string other = dir.path() + "/kept_name";
  writeFile(path, std::string(50000, 'o'));
  // The second name raises st_nlink to 2, which makes writeWholeFile rewrite the file in place
  // instead of renaming.
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const Result<void> got = writeWholeFile(path, kModel);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // An unchanged inode, together with the other name holding the new content, shows that no rename
  // happened.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(readFile(other), std::string(kModel));

  // Past the file-size limit nothing is written at all.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  ignoreFileSizeSignal();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // rewriteInPlace compares 300000 bytes with the 100000-byte limit from getrlimit before it
  // writes, so it fails with EFBIG and leaves the content untouched.
  const Result<void> too_large = writeWholeFile(path, largeText());
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().message, "write " + path + ": file too large");
  EXPECT_EQ(readFile(other), std::string(kModel));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"kept_name", "user_info.go"}));
}

// Root regenerating another user's file leaves it that user's, with its
// permission bits.
TEST(WholeFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string path = dir.path() + "/user_info.go";
  writeFile(path, "old");
  // A uid and gid other than root's: a temporary file created by root differs from them, so fchown
  // is required to give them back.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const Result<void> got = writeWholeFile(path, kModel);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(readFile(path), std::string(kModel));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"user_info.go"});
}

TEST(WholeFileTest, FailedOpenCreatesNothing) {
  TempDir dir;
  const std::string missing_dir = dir.path() + "/missing";
  const std::string as_directory = dir.path() + "/sub";
  ASSERT_EQ(mkdir(as_directory.c_str(), 0755), 0);
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {missing_dir + "/x.go", "open " + missing_dir + "/x.go: no such file or directory"},
      {as_directory, "open " + as_directory + ": is a directory"},
  };
  for (const auto& c : cases) {
    const Result<void> got = writeWholeFile(c.path, kModel);
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_EQ(got.error().message, c.want) << c.path;
  }
  struct stat st;
  // writeWholeFile creates no directories, so the missing one still does not exist.
  EXPECT_NE(stat(missing_dir.c_str(), &st), 0);
}

}  // namespace
}  // namespace tabulon
