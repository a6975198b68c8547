// End-to-end runs of the built binary where the file system or the process
// limits get in the way: a model file that cannot be written, a link where
// the model file goes, an output directory the user may not write, and a run
// over many tables with few file descriptors.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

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

// Tables a, b and c: b's model file needs about 20 KB, a's and c's under
// 1 KB.
const std::string kSmallWideSmall = [] {
  std::string ddl = "CREATE TABLE a (x INT); CREATE TABLE b (";
  for (int i = 0; i < 80; ++i) {
    ddl += (i ? ", c" : "c") + std::to_string(i) + " INT COMMENT '" + std::string(200, 'w') + "'";
  }
  return ddl + "); CREATE TABLE c (z INT);";
}();

// A file-size limit (ulimit -f) stops the write of the one file that
// exceeds it: that table fails with a message and its old file stays as it
// was; the others are generated.
TEST(FaultDiskTest, AModelFileThatCannotBeWrittenFailsThatTableAndTheRunGoesOn) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_full");
  createDatabase(db, kSmallWideSmall);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  std::filesystem::create_directories(dir.path() + "/out/model");
  const std::string old_model = "package model\n\n// the model of b before the run\n";
  writeFile(dir.path() + "/out/model/b.go", old_model);
  // 8 blocks of 512 or 1024 bytes, whichever the shell counts in.
  const RunResult r =
      runProgram({"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\"", tabulonBinary()}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, generatedLines(db, {"a", "c"}));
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
  const std::string db = testDb("fault_enospc");
  createDatabase(db, kSmallWideSmall);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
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
  EXPECT_EQ(r.out, generatedLines(db, {"a", "c"}));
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
  const std::string db = testDb("fault_link");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  std::filesystem::create_directories(dir.path() + "/elsewhere/model");
  ASSERT_EQ(::symlink("elsewhere", (dir.path() + "/out").c_str()), 0);
  writeFile(dir.path() + "/secret", "the user's own file");
  ASSERT_EQ(::symlink("../../secret", (dir.path() + "/elsewhere/model/b.go").c_str()), 0);
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Generated model for db,table: " + db + ",a\n");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table b: open out/model/b.go: too many levels of "
            "symbolic links\n");
  EXPECT_EQ(readFile(dir.path() + "/secret"), "the user's own file");
  EXPECT_THAT(readFile(dir.path() + "/elsewhere/model/a.go"), ::testing::HasSubstr("column:x"));
}

// What can stand where a model file or tabulon.json is expected without
// being a regular file, or with far more bytes than a model: each ends the
// run and check mode at once with a clear failure (a FIFO would block them,
// /dev/zero would be read for ever, a large file is not read whole). Made
// at `path` by make(path); false when the system refuses.
struct OddFile {
  const char* name;
  bool (*make)(const std::string& path);
  const char* failure;  // after "open <path>: "; empty for a regular file
  // The same for a tabulon.json, which may be a link to a regular file:
  // nullptr when it is read as one.
  const char* config_failure;
};

const OddFile kOddFiles[] = {
    {"a link to an identical model outside",
     [](const std::string& path) {
       const std::string outside = path.substr(0, path.find("/out/")) + "/../outside.go";
       std::filesystem::copy_file(path, outside);
       std::filesystem::remove(path);
       return ::symlink(outside.c_str(), path.c_str()) == 0;
     },
     "too many levels of symbolic links", nullptr},
    {"a link to /dev/zero",
     [](const std::string& path) {
       std::filesystem::remove(path);
       return ::symlink("/dev/zero", path.c_str()) == 0;
     },
     "too many levels of symbolic links", "not a regular file"},
    {"a FIFO",
     [](const std::string& path) {
       std::filesystem::remove(path);
       return ::mkfifo(path.c_str(), 0644) == 0;
     },
     "not a regular file", "not a regular file"},
    {"a character device",
     [](const std::string& path) {
       std::filesystem::remove(path);
       return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;  // like /dev/zero
     },
     "not a regular file", "not a regular file"},
    {"a sparse file of 3 GiB",
     [](const std::string& path) { return ::truncate(path.c_str(), 3LL << 30) == 0; }, "", ""},
};

TEST(FaultDiskTest, WhatIsNoModelFileFailsItsTableAtOnceInBothModes) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_odd");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  for (const OddFile& odd : kOddFiles) {
    TempDir top;
    const std::string dir = top.path() + "/project";
    std::filesystem::create_directories(dir);
    writeFile(dir + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
    ASSERT_EQ(runTabulon(dir).status, 0);
    const std::string b = dir + "/out/model/b.go";
    if (!odd.make(b)) {
      ADD_FAILURE() << "cannot make " << odd.name;
      continue;
    }
    const std::string failure =
        "Failed to generate model for table b: open out/model/b.go: " + std::string(odd.failure) +
        "\n";
    const RunResult checked = runProgram({tabulonBinary(), "--check"}, dir);
    const bool regular = std::string(odd.failure).empty();
    EXPECT_EQ(checked.status, regular ? 1 : 3) << odd.name;
    EXPECT_EQ(checked.out, regular ? "changed out/model/b.go\n"
                                     "check: 1 current, 1 changed, 0 missing, 0 stale, 0 failed\n"
                                   : "check: 1 current, 0 changed, 0 missing, 0 stale, 1 failed\n")
        << odd.name;
    EXPECT_EQ(stripTimestamps(checked.err), regular ? "" : failure) << odd.name;

    const RunResult run = runTabulon(dir);
    EXPECT_EQ(run.status, 0) << odd.name;
    EXPECT_EQ(stripTimestamps(run.err), regular ? "" : failure) << odd.name;
    if (regular) {
      EXPECT_THAT(readFile(b), ::testing::HasSubstr("column:y")) << odd.name;
    }
  }
}

TEST(FaultDiskTest, ATabulonJsonThatIsNoRegularFileIsUnreadableInBothModes) {
  for (const OddFile& odd : kOddFiles) {
    // A link to a regular file is followed (CommandLineTest runs one).
    if (odd.config_failure == nullptr) continue;
    TempDir top;
    const std::string dir = top.path() + "/project";
    std::filesystem::create_directories(dir + "/out");
    // Made where a model goes, then moved in place of the configuration.
    const std::string path = dir + "/out/x.go";
    writeFile(path, "{}");
    ASSERT_TRUE(odd.make(path)) << odd.name;
    std::filesystem::rename(path, dir + "/tabulon.json");
    const std::string cause = std::string(odd.config_failure).empty()
                                  ? "read tabulon.json: file too large"
                                  : "open tabulon.json: " + std::string(odd.config_failure);
    for (const bool check : {false, true}) {
      const RunResult r = check ? runProgram({tabulonBinary(), "--check"}, dir) : runTabulon(dir);
      EXPECT_EQ(r.status, 2) << odd.name;
      EXPECT_THAT(r.err, ::testing::StartsWith("panic: read config file error\n\n" + cause + "\n"))
          << odd.name;
    }
  }
}

// Runs the binary as the unprivileged user nobody (the tests run as root,
// who may write anywhere). The binary is copied into `dir` first, since the
// build directory may lie where nobody cannot reach it.
RunResult runTabulonAsNobody(const std::string& dir, const std::vector<std::string>& args = {}) {
  const std::string binary = dir + "/bin/tabulon";
  std::filesystem::create_directories(dir + "/bin");
  std::filesystem::copy_file(tabulonBinary(), binary);
  std::filesystem::permissions(
      binary, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups", binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, dir);
}

TEST(FaultDiskTest, AnOutputDirectoryTheUserMayNotWriteFailsEachTableAndTouchesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_perm");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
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
    writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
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

// Check mode says what it cannot read, counts it as failed and exits 3.
TEST(FaultDiskTest, CheckModeFailsOnWhatItCannotListOrRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_unread");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  const struct {
    const char* name;
    mode_t dir_mode;   // of out/model
    mode_t file_mode;  // of b.go and of old.go, a stale copy of a.go
    std::string out;
    std::string err;
  } cases[] = {
      {"the entry directory cannot be listed", 0711, 0644,
       "check: 2 current, 0 changed, 0 missing, 0 stale, 1 failed\n",
       "Failed to list the entry directory: open out/model: permission denied\n"},
      {"files cannot be read", 0755, 0600,
       "check: 1 current, 0 changed, 0 missing, 0 stale, 2 failed\n",
       "Failed to generate model for table b: open out/model/b.go: permission denied\n"
       "Failed to read a file of the entry directory: open out/model/old.go: permission "
       "denied\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
    ASSERT_EQ(::chmod((dir.path() + "/tabulon.json").c_str(), 0644), 0);
    ASSERT_EQ(runTabulon(dir.path()).status, 0);
    const std::string model = dir.path() + "/out/model";
    std::filesystem::copy_file(model + "/a.go", model + "/old.go");
    for (const char* name : {"/a.go", "/b.go", "/old.go"}) {
      ASSERT_EQ(::chmod((model + name).c_str(), std::string(name) == "/a.go" ? 0644 : c.file_mode),
                0);
    }
    ASSERT_EQ(::chmod((dir.path() + "/out").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(model.c_str(), c.dir_mode), 0);

    const RunResult r = runTabulonAsNobody(dir.path(), {"--check"});
    EXPECT_EQ(r.status, 3) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(stripTimestamps(r.err), c.err) << c.name;
  }
}

// A model file in a directory the user may not write, but which the user
// may write, is rewritten in place; a new file cannot be created there.
TEST(FaultDiskTest, AWritableModelInADirectoryTheUserMayNotWriteIsRewritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_ro_dir");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string model = dir.path() + "/out/model";
  std::filesystem::create_directories(model);
  writeFile(model + "/a.go", "old");
  ASSERT_EQ(::chmod((model + "/a.go").c_str(), 0666), 0);
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  ASSERT_EQ(::chmod((dir.path() + "/tabulon.json").c_str(), 0644), 0);

  const RunResult r = runTabulonAsNobody(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, generatedLines(db, {"a"}));
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table b: open out/model/b.go: permission denied\n");
  EXPECT_THAT(readFile(model + "/a.go"), ::testing::HasSubstr("column:x"));
  struct stat st;
  ASSERT_EQ(::stat((model + "/a.go").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(namesIn(model), (std::set<std::string>{"a.go"}));
}

// Root regenerating a project: a model owned by another user stays that
// user's, and a hard-linked model keeps its other name, which sees the new
// content.
TEST(FaultDiskTest, ModelsKeepTheirOwnerGroupAndHardLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_owner");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  const std::string model = dir.path() + "/out/model";
  std::filesystem::create_directories(model);
  writeFile(model + "/a.go", "old a");
  ASSERT_EQ(::chown((model + "/a.go").c_str(), 65534, 65534), 0);
  writeFile(model + "/b.go", "old b");
  ASSERT_EQ(::link((model + "/b.go").c_str(), (dir.path() + "/b_copy.go").c_str()), 0);
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));

  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, generatedLines(db, {"a", "b"}));
  struct stat st;
  ASSERT_EQ(::stat((model + "/a.go").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_THAT(readFile(model + "/a.go"), ::testing::HasSubstr("column:x"));
  ASSERT_EQ(::stat((model + "/b.go").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_THAT(readFile(dir.path() + "/b_copy.go"), ::testing::HasSubstr("column:y"));
  EXPECT_EQ(namesIn(model), (std::set<std::string>{"a.go", "b.go"}));
}

// The pid of the one child of `parent`, or 0 while it has none.
pid_t onlyChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// SIGINT, SIGTERM or SIGHUP while a model is being written: the run removes
// its temporary file and ends with that signal. strace holds each write
// for a while, so that the signal arrives after the temporary file was
// created and before it is renamed into place.
TEST(FaultDiskTest, ASignalDuringAWriteLeavesNoTemporaryFile) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace to slow the writes";
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_signal");
  createDatabase(db, "CREATE TABLE a (x INT);");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
    const std::string model = dir.path() + "/out/model";
    const std::vector<std::string> argv = {"/usr/bin/strace",
                                           "-qq",
                                           "-o",
                                           "/dev/null",
                                           "-e",
                                           "trace=write",
                                           "-e",
                                           "inject=write:delay_enter=300000",
                                           tabulonBinary()};
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    // The test runner may ignore some of the signals; the run must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int n : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, n);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t tracer = 0;
    ASSERT_EQ(posix_spawn(&tracer, raw[0], &actions, &attributes, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    bool sent = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sent && std::chrono::steady_clock::now() < give_up) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(model, ec)) {
        if (e.path().filename().string().starts_with(".tabulon-")) {
          const pid_t run = onlyChildOf(tracer);
          sent = run > 0 && ::kill(run, signal_number) == 0;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int wstatus = 0;
    while (waitpid(tracer, &wstatus, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(sent) << "never saw the temporary file, signal " << signal_number;
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal_number)
        << "signal " << signal_number << ", status " << wstatus;
    EXPECT_EQ(namesIn(model), std::set<std::string>{}) << "signal " << signal_number;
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
  const std::string db = testDb("fault_many");
  createDatabase(db, ddl);
  LoopbackProxy proxy(s->port, ProxyPlan{});  // counts the connections
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->user + ":" + s->password +
                                  "@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/" + db,
                              db));
  // 32 descriptors: the three standard streams and a handful more. A
  // descriptor or connection left open per table would exhaust them long
  // before the last table.
  const RunResult r =
      runProgram({"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\"", tabulonBinary()}, dir.path());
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
