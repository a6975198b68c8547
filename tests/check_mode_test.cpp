// End-to-end runs of `tabulon --check` against the sandbox server: what it
// reports, its exit status, and that it writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;

// Runs the tabulon binary with --check, and with --diff as well when asked, in dir; tests look at
// the result's status, out and err.
RunResult check(const std::string& dir, bool diff = false) {
  if (diff) return runProgram({tabulonBinary(), "--check", "--diff"}, dir);
  return runProgram({tabulonBinary(), "--check"}, dir);
}

// Every file under `dir` with its content, so that a check can be shown to
// have changed nothing.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  // Keys are full paths. A directory maps to the marker "<dir>", so adding or removing one also
  // changes the map, and two equal snapshots show that nothing was written.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    files[e.path().string()] = e.is_regular_file() ? readFile(e.path().string()) : "<dir>";
  }
  return files;
}

TEST(CheckModeTest, ReportsCurrentChangedMissingAndStaleFilesAndWritesNothing) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_files");
  createDatabase(db,
                 "CREATE TABLE users (id INT); CREATE TABLE orders (id INT);"
                 "CREATE TABLE order_items (id INT); CREATE TABLE audit (id INT, at DATETIME);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  // A first normal run writes all four models, so the check below starts from a tree that is fully
  // current.
  ASSERT_EQ(runTabulon(dir.path()).status, 0);

  RunResult r = check(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Four tables, each model matching, give 4 current and exit status 0.
  EXPECT_EQ(r.out, "check: 4 current, 0 changed, 0 missing, 0 stale, 0 failed\n");
  EXPECT_EQ(r.err, "");

  const std::string model = dir.path() + "/out/model/";
  // Drift of each kind: users.go edited (changed), orders.go deleted (missing), old_audit.go a
  // copy of a generated model (stale), helpers.go hand-written (counted nowhere).
  writeFile(model + "users.go", readFile(model + "users.go") + "// edited\n");
  std::filesystem::remove(model + "orders.go");
  // A model of a dropped table is stale (this one imports "time" after the
  // GORM package); Go files of the user's own are not.
  std::filesystem::copy_file(model + "audit.go", model + "old_audit.go");
  writeFile(model + "helpers.go", "package model\n\nfunc helper() {}\n");
  // Taken after the drift, so the comparison below catches any write made by the check itself.
  const auto before = snapshot(dir.path());
  r = check(dir.path());
  // Status 1 means something differs but nothing failed.
  EXPECT_EQ(r.status, 1);
  // Missing and changed lines come in the listing's order, stale ones after.
  EXPECT_EQ(r.out,
            "missing out/model/orders.go\n"
            "changed out/model/users.go\n"
            "stale out/model/old_audit.go\n"
            "check: 2 current, 1 changed, 1 missing, 1 stale, 0 failed\n");
  EXPECT_EQ(snapshot(dir.path()), before);

  // Nothing is created where nothing exists yet.
  std::filesystem::remove_all(dir.path() + "/out");
  r = check(dir.path());
  EXPECT_EQ(r.status, 1);
  // HasSubstr because the four "missing" lines come before the summary.
  EXPECT_THAT(r.out, HasSubstr("check: 0 current, 0 changed, 4 missing, 0 stale, 0 failed\n"));
  // With out removed, the check must not create the output directory.
  EXPECT_FALSE(pathExists(dir.path() + "/out"));
}

TEST(CheckModeTest, WithoutOutputDirTheFilesAreLookedForBelowTheWorkingDirectory) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_no_out");
  createDatabase(db, "CREATE TABLE users (id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            R"({"module_name": "example/app", "db_list": [{"pkg": "model", "const": "Db", )"
            R"("db_name": ")" +
                db + R"(", "link": ")" + s->tcpLink(db) + R"("}]})");
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  // A copy of a generated model next to the real one is the stale file here, reported under model/
  // because the config has no output_dir.
  std::filesystem::copy_file(dir.path() + "/model/users.go", dir.path() + "/model/old_users.go");
  const RunResult r = check(dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "stale model/old_users.go\n"
            "check: 1 current, 0 changed, 0 missing, 1 stale, 0 failed\n");
}

// The first entry lists users and bad.name, and only bad.name fails. The second entry's link
// carries parseTime=maybe, so its listing fails. That gives 1 missing (users.go) and 2 failed.
TEST(CheckModeTest, FailedListingsAndTablesCountAsFailed) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  // A table name GORM cannot name fails that table.
  const std::string db = testDb("check_fail");
  createDatabase(db, "CREATE TABLE users (id INT); CREATE TABLE `bad.name` (id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            R"({"output_dir": "out", "module_name": "example/app", "db_list": [)"
            R"({"pkg": "model", "const": "Db", "db_name": ")" +
                db + R"(", "link": ")" + s->tcpLink(db) +
                R"("},)"
                R"({"pkg": "other", "db_name": "x", "link": ")" +
                s->tcpLink(db) + R"(?parseTime=maybe"}]})");
  const RunResult r = check(dir.path());
  // Status 3 is used when anything failed, even with a model missing as well.
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.out, HasSubstr("check: 0 current, 0 changed, 1 missing, 0 stale, 2 failed\n"));
  EXPECT_THAT(r.err, HasSubstr("Failed to generate model for table bad.name: "));
  EXPECT_THAT(r.err, HasSubstr("Failed to get tables:invalid bool value: maybe\n"));
  // Nothing is written, not even the model that could be generated.
  EXPECT_FALSE(pathExists(dir.path() + "/out"));
}

TEST(CheckModeTest, WarnsAboutConfigurationMistakes) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_warn");
  const std::string other = testDb("check_warn_other");
  // Users and users are separate tables here, and all four of them map to out/model/users.go, so
  // the summary counts one missing file, not four.
  createDatabase(db, "CREATE TABLE Users (id INT); CREATE TABLE users (id INT);");
  createDatabase(other, "CREATE TABLE Users (id INT); CREATE TABLE users (id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            R"({"ouput_dir": "x", "output_dir": "out", "module_name": "example/app", )"
            R"("comment": {"tables": 1}, "db_list": [)"
            R"({"pkg": "model", "const": "Db", "dbname": "a", "db_name": ")" +
                db +
                R"(", "table": )"
                R"(["Users", "users", "nope"], "link": ")" +
                s->tcpLink(db) +
                R"("},)"
                R"({"pkg": "model", "const": "Db", "db_name": ")" +
                other + R"(", "tables": [], "link": ")" + s->tcpLink(db) + R"("}]})");
  const RunResult r = check(dir.path());
  // The warnings do not raise the status; only the missing model makes it 1.
  EXPECT_EQ(r.status, 1) << r.err;  // the models are missing
  // Key warnings come first, then the link mismatch, then verdict lines; the unmatched-table
  // warning and the shared-file warning come after the verdicts, just before the summary.
  EXPECT_EQ(r.out,
            "warning: tabulon.json: unknown key ouput_dir (did you mean output_dir?)\n"
            "warning: tabulon.json: unknown key comment\n"
            "warning: tabulon.json: unknown key db_list[0].dbname (did you mean db_name?)\n"
            "warning: tabulon.json: unknown key db_list[1].tables (did you mean table?)\n"
            "warning: tabulon.json: db_list[1].db_name \"" +
                other +
                "\" differs from the database "
                "\"" +
                db +
                "\" of its link\n"
                "missing out/model/users.go\n"
                "warning: tabulon.json: db_list[0].table: \"nope\" matches no table\n"
                "warning: out/model/users.go is written by 4 tables: db_list[0] Users, "
                "db_list[0] users, db_list[1] Users, db_list[1] users\n"
                "check: 0 current, 0 changed, 1 missing, 0 stale, 0 failed\n");

  // The run leaves the model of the last table in that file, and check mode
  // compares with that one.
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  // The file now holds the last table's model, so it is current and the status is 0.
  const RunResult after = check(dir.path());
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  EXPECT_THAT(after.out, HasSubstr("check: 1 current, 0 changed, 0 missing, 0 stale, 0 failed\n"));
}

TEST(CheckModeTest, DiffShowsHowEachChangedFileDiffers) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_diff");
  createDatabase(db, "CREATE TABLE users (id INT, name TEXT); CREATE TABLE b (x INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  const std::string users = dir.path() + "/out/model/users.go";
  const std::string model = readFile(users);
  std::string edited = model;
  // Exactly 12 characters, "\tName string", are swapped for "\tTitle string", so the committed
  // file differs from the generated one in one line.
  edited.replace(edited.find("\tName string"), 12, "\tTitle string");
  writeFile(users, edited);
  // Read before deleting, so the diff that creates b.go can be built from its exact bytes.
  const std::string b = readFile(dir.path() + "/out/model/b.go");
  std::filesystem::remove(dir.path() + "/out/model/b.go");
  // A missing file gets the diff that creates it.
  std::string created = "--- /dev/null\n+++ out/model/b.go\n@@ -0,0 +1," +
                        std::to_string(std::ranges::count(b, '\n')) + " @@\n";
  // Every line, with its own newline, gets a "+" prefix.
  for (std::size_t at = 0; at < b.size();) {
    const std::size_t end = b.find('\n', at) + 1;
    created += "+" + b.substr(at, end - at);
    at = end;
  }

  const RunResult r = check(dir.path(), /*diff=*/true);
  EXPECT_EQ(r.status, 1) << r.err;
  // The old side is the file on disk and the new side is labelled "(generated)"; the single
  // changed line sits inside three lines of context on each side, hence @@ -9,7 +9,7 @@.
  EXPECT_EQ(r.out, "missing out/model/b.go\n" + created +
                       "changed out/model/users.go\n"
                       "--- out/model/users.go\n"
                       "+++ out/model/users.go (generated)\n"
                       "@@ -9,7 +9,7 @@\n"
                       " // Users users表的Model\n"
                       " type Users struct {\n"
                       " \tId int `gorm:\"column:id;default:NULL\" json:\"id\"` \n"
                       "-\tTitle string `gorm:\"column:name;default:NULL\" json:\"name\"` \n"
                       "+\tName string `gorm:\"column:name;default:NULL\" json:\"name\"` \n"
                       " }\n"
                       " \n"
                       " // 配置信息\n"
                       "check: 0 current, 1 changed, 1 missing, 0 stale, 0 failed\n");
  // Without --diff, the lines alone.
  EXPECT_THAT(check(dir.path()).out,
              ::testing::StartsWith("missing out/model/b.go\nchanged out/model/users.go\ncheck: "));
}

// A committed file may hold terminal escape sequences, NUL and bytes that are
// not UTF-8: the diff shows them escaped, never raw.
TEST(CheckModeTest, DiffShowsControlCharactersEscaped) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_diff_raw");
  createDatabase(db, "CREATE TABLE users (id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  const std::string users = dir.path() + "/out/model/users.go";
  std::string edited = readFile(users);
  // Seven characters, "\tId int", become 23 bytes. The length argument is needed because the
  // literal holds a NUL, which would otherwise end the string early.
  edited.replace(edited.find("\tId int"), 7,
                 std::string("\tId\x1b]0;owned\a\x1b[2J\0\xff int", 23));
  writeFile(users, edited);

  const RunResult r = check(dir.path(), /*diff=*/true);
  EXPECT_EQ(r.status, 1) << r.err;
  // The tab stays a tab.
  EXPECT_THAT(r.out, HasSubstr("\n-\tId\\x1b]0;owned\\a\\x1b[2J\\x00\\xff int `gorm:"));
  EXPECT_THAT(r.out, HasSubstr("\n+\tId int `gorm:"));
  // None of the raw bytes may appear anywhere in the output.
  for (const char raw : {'\x1b', '\a', '\0', '\xff'}) {
    EXPECT_EQ(r.out.find(raw), std::string::npos) << static_cast<int>(raw);
  }
}

// The diff of every verdict, piped to patch, gives the tree that a run with
// --prune leaves; that run removes the stale model and the leftover
// temporary file, never a hand-written Go file.
TEST(CheckModeTest, DiffPipedToPatchGivesTheTreeAPrunedRunWrites) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("check_patch");
  createDatabase(db,
                 "CREATE TABLE users (id INT); CREATE TABLE orders (id INT);"
                 "CREATE TABLE audit (id INT, at DATETIME);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  const std::string model = dir.path() + "/out/model/";
  const std::string helpers = "package model\n\nfunc helper() {}\n";
  writeFile(model + "helpers.go", helpers);
  // A dropped table leaves its model behind.
  createDatabase(db, "CREATE TABLE users (id INT); CREATE TABLE audit (id INT, at DATETIME);");
  // users.go edited (changed), audit.go deleted (missing), a temporary file left in the package
  // directory (leftover).
  writeFile(model + "users.go", readFile(model + "users.go") + "// edited\n");
  std::filesystem::remove(model + "audit.go");
  writeFile(model + ".tabulon-abc123.tmp", "partial");

  // With --prune the leftover file gets its own line, and the stale count of 2 covers orders.go
  // and that file.
  RunResult r = runProgram({tabulonBinary(), "--check", "--prune"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "missing out/model/audit.go\n"
            "changed out/model/users.go\n"
            "stale out/model/orders.go\n"
            "leftover out/model/.tabulon-abc123.tmp\n"
            "check: 0 current, 1 changed, 1 missing, 2 stale, 0 failed\n");

  // The same drifted tree, once run with --prune and once patched.
  TempDir ran;
  // Both routes start from byte-identical copies of the drifted tree.
  std::filesystem::copy(dir.path(), ran.path(), std::filesystem::copy_options::recursive);
  r = runProgram({tabulonBinary(), "--prune"}, ran.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The run regenerates audit and users, then reports each removal after the generated lines.
  EXPECT_EQ(r.out, generatedLines(db, {"audit", "users"}) +
                       "Removed stale model file out/model/orders.go\n"
                       "Removed leftover temporary file out/model/.tabulon-abc123.tmp\n");
  EXPECT_EQ(readFile(ran.path() + "/out/model/helpers.go"), helpers);
  EXPECT_FALSE(pathExists(ran.path() + "/out/model/orders.go"));

  // The shell pipes the diff into patch in dir; -p0 makes patch take the paths exactly as printed,
  // relative to dir.
  r = runProgram(
      {"/bin/sh", "-c", std::string(tabulonBinary()) + " --check --diff --prune | patch -p0"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::filesystem::remove(model + ".tabulon-abc123.tmp");  // patch leaves it
  // Strips each root prefix so the two trees compare by relative path.
  const auto relative = [](const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : snapshot(root)) files[path.substr(root.size())] = bytes;
    return files;
  };
  // Equal maps show that patching with the diff and running with --prune leave the same files and
  // bytes.
  EXPECT_EQ(relative(dir.path()), relative(ran.path()));
}

}  // namespace
}  // namespace tabulon::testing
