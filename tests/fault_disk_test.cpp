// End-to-end runs of the built binary where the file system or the process
// limits get in the way: a model file that cannot be written, a link where
// the model file goes, an output directory the user may not write, and a run
// over many tables with few file descriptors.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/loopback_proxy.hpp"
#include "support/sandbox.hpp"
#include "unique_fd.hpp"

namespace tabulon::testing {
namespace {

// The names in `dir`, so that a test can show no temporary file was left.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A file-size limit (ulimit -f) stops the write of the one file that
// exceeds it: that table fails with a message and its old file stays as it
// was; the others are generated.
TEST(FaultDiskTest, AModelFileThatCannotBeWrittenFailsThatTableAndTheRunGoesOn) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  // b's file needs about 20 KB, a's and c's under 1 KB.
  std::string wide = "CREATE TABLE b (";
  for (int i = 0; i < 80; ++i) {
    wide += (i ? ", c" : "c") + std::to_string(i) + " INT COMMENT '" + std::string(200, 'w') + "'";
  }
  createDatabase("fault_full", "CREATE TABLE a (x INT); " + wide + "); CREATE TABLE c (z INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("fault_full"), "fault_full"));
  std::filesystem::create_directories(dir.path() + "/out/model");
  const std::string old_model = "package model\n\n// the model of b before the run\n";
  writeFile(dir.path() + "/out/model/b.go", old_model);
  // 8 blocks of 512 or 1024 bytes, whichever the shell counts in.
  const RunResult r =
      runProgram({"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\"", TABULON_BINARY}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Generated model for db,table: fault_full,a\n"
            "Generated model for db,table: fault_full,c\n");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table b: write out/model/b.go: file too large\n");
  EXPECT_THAT(readFile(dir.path() + "/out/model/c.go"), ::testing::HasSubstr("column:z"));
  EXPECT_EQ(readFile(dir.path() + "/out/model/b.go"), old_model);
  EXPECT_EQ(namesIn(dir.path() + "/out/model"), (std::set<std::string>{"a.go", "b.go", "c.go"}));
}

// A tmpfs mounted on `dir` for the life of the object; mounted() is false
// when the system refuses (no privilege to mount).
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& dir, const std::string& size) : dir_(dir) {
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// On a full file system the table whose model does not fit fails, and its
// old file stays byte for byte; the small models still fit.
TEST(FaultDiskTest, AFullFileSystemKeepsTheOldModelFile) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  std::string wide = "CREATE TABLE b (";
  for (int i = 0; i < 80; ++i) {
    wide += (i ? ", c" : "c") + std::to_string(i) + " INT COMMENT '" + std::string(200, 'w') + "'";
  }
  createDatabase("fault_enospc", "CREATE TABLE a (x INT); " + wide + "); CREATE TABLE c (z INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("fault_enospc"), "fault_enospc"));
  const std::string model = dir.path() + "/out/model";
  std::filesystem::create_directories(model);
  const SmallFileSystem fs(model, "64k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string old_model = "package model\n\n// the model of b before the run\n";
  writeFile(model + "/b.go", old_model);
  // Fill the file system, then free three pages: room for a's and c's
  // models, not for b's 20 KB.
  {
    const UniqueFd filler(::open((model + "/filler").c_str(), O_WRONLY | O_CREAT, 0644));
    ASSERT_TRUE(filler);
    const std::string block(4096, 'f');
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
    struct stat st;
    ASSERT_EQ(::fstat(filler.get(), &st), 0);
    ASSERT_EQ(::ftruncate(filler.get(), st.st_size - 3 * 4096), 0);
  }
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Generated model for db,table: fault_enospc,a\n"
            "Generated model for db,table: fault_enospc,c\n");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table b: write out/model/b.go: no space left on "
            "device\n");
  EXPECT_EQ(readFile(model + "/b.go"), old_model);
  EXPECT_EQ(namesIn(model), (std::set<std::string>{"a.go", "b.go", "c.go", "filler"}));
}

// A repository can carry the model file as a link to any of the user's
// files: that table fails and the link's target is left as it was. A link
// among the directories on the way is followed.
TEST(FaultDiskTest, ALinkAtTheModelFilesPathIsNotFollowed) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createDatabase("fault_link", "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  std::filesystem::create_directories(dir.path() + "/elsewhere/model");
  ASSERT_EQ(::symlink("elsewhere", (dir.path() + "/out").c_str()), 0);
  writeFile(dir.path() + "/secret", "the user's own file");
  ASSERT_EQ(::symlink("../../secret", (dir.path() + "/elsewhere/model/b.go").c_str()), 0);
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("fault_link"), "fault_link"));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Generated model for db,table: fault_link,a\n");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table b: open out/model/b.go: too many levels of "
            "symbolic links\n");
  EXPECT_EQ(readFile(dir.path() + "/secret"), "the user's own file");
  EXPECT_THAT(readFile(dir.path() + "/elsewhere/model/a.go"), ::testing::HasSubstr("column:x"));
}

// Runs the binary as the unprivileged user nobody (the tests run as root,
// who may write anywhere). The binary is copied into `dir` first, since the
// build directory may lie where nobody cannot reach it.
RunResult runTabulonAsNobody(const std::string& dir) {
  const std::string binary = dir + "/bin/tabulon";
  std::filesystem::create_directories(dir + "/bin");
  std::filesystem::copy_file(TABULON_BINARY, binary);
  std::filesystem::permissions(
      binary, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
  return runProgram(
      {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", binary}, dir);
}

TEST(FaultDiskTest, AnOutputDirectoryTheUserMayNotWriteFailsEachTableAndTouchesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createDatabase("fault_perm", "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  const struct {
    const char* name;
    bool make_model_dir;  // out/model exists (owned by root), holding a.go
    std::string want;
  } cases[] = {
      {"the entry directory cannot be created", false,
       "Failed to generate model for table a: mkdir out/model: permission denied\n"
       "Failed to generate model for table b: mkdir out/model: permission denied\n"},
      {"files cannot be created or replaced", true,
       "Failed to generate model for table a: open out/model/a.go: permission denied\n"
       "Failed to generate model for table b: open out/model/b.go: permission denied\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // nobody may enter and read
    std::filesystem::create_directories(dir.path() + (c.make_model_dir ? "/out/model" : "/out"));
    if (c.make_model_dir) writeFile(dir.path() + "/out/model/a.go", "kept");
    writeFile(dir.path() + "/tabulon.json",
              singleEntryConfig(s->tcpLink("fault_perm"), "fault_perm"));
    ASSERT_EQ(::chmod((dir.path() + "/tabulon.json").c_str(), 0644), 0);

    const RunResult r = runTabulonAsNobody(dir.path());
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(stripTimestamps(r.err), c.want) << c.name;
    EXPECT_EQ(pathExists(dir.path() + "/out/model"), c.make_model_dir) << c.name;
    EXPECT_FALSE(pathExists(dir.path() + "/out/model/b.go")) << c.name;
    if (c.make_model_dir) {
      EXPECT_EQ(readFile(dir.path() + "/out/model/a.go"), "kept") << c.name;
    }
  }
}

TEST(FaultDiskTest, AFullRunOverManyTablesNeedsFewDescriptorsAndOneConnectionAtATime) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  constexpr int kTables = 300;
  std::string ddl;
  for (int i = 0; i < kTables; ++i) {
    ddl += "CREATE TABLE t" + std::to_string(i) +
           " (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) COMMENT 'n', "
           "at DATETIME);\n";
  }
  createDatabase("fault_many", ddl);
  LoopbackProxy proxy(s->port, ProxyPlan{});  // counts the connections
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->user + ":" + s->password +
                                  "@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/fault_many",
                              "fault_many"));
  // 32 descriptors: the three standard streams and a handful more. A
  // descriptor or connection left open per table would exhaust them long
  // before the last table.
  const RunResult r =
      runProgram({"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\"", TABULON_BINARY}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  int generated = 0;
  for (std::size_t at = r.out.find("Generated model"); at != std::string::npos;
       at = r.out.find("Generated model", at + 1)) {
    ++generated;
  }
  EXPECT_EQ(generated, kTables);
  EXPECT_EQ(proxy.accepted(), kTables + 1);  // the listing, then one per table
  EXPECT_EQ(proxy.mostOpenAtOnce(), 1);
  EXPECT_TRUE(pathExists(dir.path() + "/out/model/t299.go"));
}

}  // namespace
}  // namespace tabulon::testing
