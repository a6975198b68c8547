// Check mode's judgement of the files, checked on fake databases and an
// in-memory file system: what is current, changed, missing or stale, what
// fails, and what it warns about.
#include "run/check_mode.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "run/fake_world_test.hpp"
#include "run/unified_diff.hpp"

namespace tabulon {
namespace {

using namespace fakes;

Config configOf(std::vector<ListItem> entries) {
  return Config{.DbLisit = std::move(entries), .OutputDir = "out", .ModuleName = "example/app"};
}

// A world with database "a" of four tables, whose models a run has written
// to `disk`; the journal starts empty.
struct Generated {
  FakeWorld world;
  FakeFileStore disk;
  Config config = configOf({entry("a")});

  Generated() {
    world.links["a"].tables = std::vector<std::string>{"users", "orders", "order_items", "audit"};
    world.links["a"].by_name["users"].columns = std::vector<ColumnInfo>{column("id")};
    world.links["a"].by_name["audit"].columns =
        std::vector<ColumnInfo>{column("id"), {.ColumnName = "at", .DataType = "datetime"}};
    RunReport report(world);
    runEntries(config, world, disk, report);
    world.journal.clear();
  }

  int check(bool diff = false, int jobs = 0) {
    return checkEntries(config, {}, {.diff = diff, .jobs = jobs}, world, disk, world);
  }
};

TEST(CheckEntriesTest, JudgesEachFileAndWritesNothing) {
  Generated g;
  EXPECT_EQ(g.check(), kCheckCurrent);
  EXPECT_EQ(g.world.printed(),
            Journal{"out check: 4 current, 0 changed, 0 missing, 0 stale, 0 failed\n"});

  auto& files = g.disk.files;
  files["out/model/users.go"] += "// edited\n";
  files.erase("out/model/orders.go");
  // A model of a dropped table is stale; a Go file of the user's own is not.
  files["out/model/old_audit.go"] = files["out/model/audit.go"];
  files["out/model/helpers.go"] = "package model\n\nfunc helper() {}\n";
  files["out/model/notes.txt"] = files["out/model/audit.go"];
  const auto before = g.disk.files;
  const auto dirs_before = g.disk.dirs;
  for (int jobs : {0, 2}) {
    g.world.journal.clear();
    EXPECT_EQ(g.check(false, jobs), kCheckDrift);
    const Journal want = {
        "out changed out/model/users.go\n",
        "out missing out/model/orders.go\n",
        "out stale out/model/old_audit.go\n",
        "out check: 2 current, 1 changed, 1 missing, 1 stale, 0 failed\n",
    };
    EXPECT_EQ(g.world.printed(), want) << jobs;
    EXPECT_EQ(g.disk.files, before);
    EXPECT_EQ(g.disk.dirs, dirs_before);
  }
}

TEST(CheckEntriesTest, DiffShowsTheFileAgainstTheModelOrSaysWhyNot) {
  Generated g;
  std::string& users = g.disk.files["out/model/users.go"];
  const std::string model = users;
  users.replace(users.find("\tId "), 4, "\tKey ");
  const std::string edited = users;
  g.disk.files["out/model/audit.go"] = std::string((1 << 20) + 1, 'x');

  EXPECT_EQ(g.check(/*diff=*/true), kCheckDrift);
  const Journal want = {
      "out changed out/model/users.go\n",
      "out " + unifiedDiff(edited, model, "out/model/users.go", "out/model/users.go (generated)"),
      "out changed out/model/audit.go\n",
      "out (no diff: out/model/audit.go is larger than 1048576 bytes)\n",
      "out check: 2 current, 2 changed, 0 missing, 0 stale, 0 failed\n",
  };
  EXPECT_EQ(g.world.printed(), want);
  EXPECT_TRUE(
      want[1].starts_with("out --- out/model/users.go\n+++ out/model/users.go (generated)\n@@ "));
}

// Each failure is logged as the run logs it, counts once, and makes the
// status kCheckFailed; the rest of the check goes on.
TEST(CheckEntriesTest, UnreadableFilesDirectoriesAndListingsFail) {
  const struct {
    const char* name;
    void (*setUp)(Generated&);
    Journal want;
  } cases[] = {
      {"unreadable model",
       [](Generated& g) { g.disk.failing["out/model/users.go"] = EACCES; },
       {"err Failed to generate model for table users: open out/model/users.go: permission "
        "denied",
        "out check: 3 current, 0 changed, 0 missing, 0 stale, 1 failed\n"}},
      {"unreadable stale candidate",
       [](Generated& g) {
         g.disk.files["out/model/old.go"] = "package model\n";
         g.disk.failing["out/model/old.go"] = EIO;
       },
       {"err Failed to read a file of the entry directory: open out/model/old.go: "
        "input/output error",
        "out check: 4 current, 0 changed, 0 missing, 0 stale, 1 failed\n"}},
      {"unlistable directory",
       [](Generated& g) { g.disk.failing["out/model"] = EACCES; },
       {"err Failed to list the entry directory: open out/model: permission denied",
        "out check: 4 current, 0 changed, 0 missing, 0 stale, 1 failed\n"}},
      {"directory that is a file",
       [](Generated& g) {
         g.disk.files.clear();
         g.disk.dirs.clear();
         g.disk.files["out"] = "not a directory";
       },
       {"err Failed to generate model for table users: mkdir out/model: not a directory",
        "err Failed to generate model for table orders: mkdir out/model: not a directory",
        "err Failed to generate model for table order_items: mkdir out/model: not a directory",
        "err Failed to generate model for table audit: mkdir out/model: not a directory",
        "out check: 0 current, 0 changed, 0 missing, 0 stale, 4 failed\n"}},
      {"failed listing",
       [](Generated& g) {
         g.world.links["b"].tables = fail("Error 1045 (28000): denied");
         g.config.DbLisit.push_back(entry("b"));
         g.config.DbLisit.push_back(entry("a"));
       },
       {"err Failed to get tables:Error 1045 (28000): denied",
        "out check: 4 current, 0 changed, 0 missing, 0 stale, 1 failed\n"}},
  };
  for (const auto& c : cases) {
    Generated g;
    c.setUp(g);
    EXPECT_EQ(g.check(), kCheckFailed) << c.name;
    EXPECT_EQ(g.world.printed(), c.want) << c.name;
  }
}

TEST(CheckEntriesTest, WarnsAboutFilterNamesThatPickNothingAndFilesWrittenByManyTables) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"Users", "users", "orders"};
  FakeFileStore disk;
  const Config config =
      configOf({entry("a", {"Users", "users", "nope"}), entry("a", {"Users", "users"})});
  for (int jobs : {0, 3}) {
    world.journal.clear();
    EXPECT_EQ(checkEntries(config, {}, {.jobs = jobs}, world, disk, world), kCheckDrift);
    const Journal want = {
        "out missing out/model/users.go\n",
        "out warning: tabulon.json: db_list[0].table: \"nope\" matches no table\n",
        "out warning: out/model/users.go is written by 4 tables: db_list[0] Users, db_list[0] "
        "users, db_list[1] Users, db_list[1] users\n",
        "out check: 0 current, 0 changed, 1 missing, 0 stale, 0 failed\n",
    };
    EXPECT_EQ(world.printed(), want) << jobs;
  }
  EXPECT_TRUE(disk.files.empty());
  EXPECT_TRUE(disk.dirs.empty());
}

// The run on the same fake disk: a write that fails fails its table alone.
TEST(CheckEntriesTest, TheRunReportsAFailingWriteOnTheFakeDisk) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"users", "orders"};
  FakeFileStore disk;
  disk.failing["out/model/users.go"] = ENOSPC;
  RunReport report(world);
  runEntries(configOf({entry("a")}), world, disk, report);
  EXPECT_EQ(report.status(), 0);
  const Journal want = {
      "err Failed to generate model for table users: write out/model/users.go: no space left on "
      "device",
      "out Generated model for db,table: shop,orders\n",
  };
  EXPECT_EQ(world.printed(), want);
  EXPECT_EQ(disk.files.size(), 1u);
  EXPECT_TRUE(disk.files.contains("out/model/orders.go"));
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

using namespace fakes;

// With --diff every verdict gets the diff that brings the file to what the
// run leaves: missing files are created, and with --prune stale ones are
// deleted. A leftover temporary file is reported and counted as stale.
TEST(CheckEntriesTest, DiffCreatesMissingAndDeletesStaleFilesWithPrune) {
  for (bool prune : {false, true}) {
    Generated g;
    auto& files = g.disk.files;
    const std::string orders = files["out/model/orders.go"];
    files.erase("out/model/orders.go");
    const std::string old = files["out/model/audit.go"];
    files["out/model/old.go"] = old;
    files["out/model/.tabulon-abc.tmp"] = "partial";
    EXPECT_EQ(checkEntries(g.config, {}, {.diff = true, .prune = prune}, g.world, g.disk, g.world),
              kCheckDrift);
    Journal want = {
        "out missing out/model/orders.go\n",
        "out " + unifiedDiff("", orders, "/dev/null", "out/model/orders.go"),
        "out stale out/model/old.go\n",
        "out " + unifiedDiff(old, "", "out/model/old.go", "/dev/null"),
        "out leftover out/model/.tabulon-abc.tmp\n",
        "out check: 3 current, 0 changed, 1 missing, 2 stale, 0 failed\n",
    };
    if (!prune) want.erase(want.begin() + 3);
    EXPECT_EQ(g.world.printed(), want) << prune;
    EXPECT_TRUE(want[1].starts_with("out --- /dev/null\n+++ out/model/orders.go\n@@ -0,0 +1,"));
  }
}

// An excluded table is neither missing nor stale, with or without --prune,
// and a filter name it takes is no name that picks nothing; a pattern that
// matches nothing is the run's warning.
TEST(CheckEntriesTest, ExcludedTablesAreNeverStaleAndPatternsThatMatchNothingWarn) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"users", "audit"};
  FakeFileStore disk;
  Config config = configOf({entry("a", {"users", "audit"})});
  config.Style = "idiomatic";
  RunReport report(world);
  runEntries(config, world, disk, report);
  ASSERT_TRUE(disk.files.contains("out/model/audit.go"));

  config.Team.Exclude = std::vector<std::string>{"aud?t", "nope_*"};
  for (const bool prune : {false, true}) {
    world.journal.clear();
    EXPECT_EQ(checkEntries(config, {}, {.prune = prune}, world, disk, world), kCheckCurrent);
    const Journal want = {
        "out warning: tabulon.json: exclude: \"nope_*\" matches no table\n",
        "out check: 1 current, 0 changed, 0 missing, 0 stale, 0 failed\n",
    };
    EXPECT_EQ(world.printed(), want) << prune;
  }
}

}  // namespace
}  // namespace tabulon
