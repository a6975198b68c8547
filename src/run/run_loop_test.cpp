// The run's decisions, checked against fake databases, files and console:
// which tables are picked, what each failure does, and the order of effects.
#include "run/run_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "run/fake_world_test.hpp"

namespace tabulon {
namespace {

using namespace fakes;

TEST(RunEntriesTest, EachPickedTableIsReadWrittenAndReportedBeforeTheNext) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"users", "UserInfo", "skipped"};
  world.links["a"].by_name["users"].columns = std::vector<ColumnInfo>{column("id")};
  const Config config{.DbLisit = {entry("a", {"users", "UserInfo"})},
                      .OutputDir = "out",
                      .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config), 0);
  const Journal want = {
      "list a",
      "open a",
      "columns shop.users",
      "mkdir out/model",
      "write out/model/users.go",
      "close",
      "out Generated model for db,table: shop,users\n",
      "open a",
      "columns shop.UserInfo",
      "mkdir out/model",
      "write out/model/user_info.go",
      "close",
      "out Generated model for db,table: shop,UserInfo\n",
  };
  EXPECT_EQ(world.journal, want);
  EXPECT_TRUE(world.files["out/model/users.go"].starts_with("package model\n"));
}

TEST(RunEntriesTest, FailedTablesAreLoggedAndTheRunGoesOn) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"cols", "dir", "file", "name", "ok"};
  world.links["a"].by_name["cols"].columns = fail("Error 1146 (42S02): gone");
  // A backquote in a default cannot be written into a struct tag.
  ColumnInfo bad = column("x");
  bad.ColumnDefault = {"`", true};
  world.links["a"].by_name["name"].columns = std::vector<ColumnInfo>{bad};
  world.failing_dirs["out/model"] = Error{"mkdir out/model: permission denied"};
  const Config config{
      .DbLisit = {entry("a", {"cols", "name"}), entry("a", {"dir"}), entry("a", {"file", "ok"})},
      .OutputDir = "out",
      .ModuleName = "example/app"};
  // Only the first and third entries may write: give them other packages.
  Config c = config;
  c.DbLisit[0].Pkg = "one";
  c.DbLisit[2].Pkg = "three";
  world.failing_files["out/three/file.go"] = Error{"write out/three/file.go: file too large"};

  EXPECT_EQ(world.run(c), 0);
  Journal logged;
  for (const std::string& line : world.journal) {
    if (line.starts_with("err ") || line.starts_with("out ")) logged.push_back(line);
  }
  const Journal want = {
      "err Failed to generate model for table cols: Error 1146 (42S02): gone",
      "err Failed to generate model for table name: column \"x\" has a default \"`\" that "
      "cannot be written into a struct tag",
      "err Failed to generate model for table dir: mkdir out/model: permission denied",
      "err Failed to generate model for table file: write out/three/file.go: file too large",
      "out Generated model for db,table: shop,ok\n",
  };
  EXPECT_EQ(logged, want);
  // Nothing touched the disk for a table whose columns or model failed.
  for (const std::string& line : world.journal) {
    EXPECT_NE(line, "mkdir out/one") << "cols and name never reach the disk";
  }
}

// The files of one directory form one Go package: a table whose model would
// declare a name that another file there declares fails before it is
// written, while a table that rewrites the same file takes its names over.
TEST(RunEntriesTest, TablesThatWouldDeclareOneNameTwiceInAPackageFail) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{
      "a_b", "a__b", "x", "x_config", "user_info", "UserInfo", "user_info"};
  // A second entry writing to the same directory shares the package.
  world.links["b"].tables = std::vector<std::string>{"A_B", "x"};
  const Config config{
      .DbLisit = {entry("a"), entry("b")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config), 0);
  Journal logged;
  for (const std::string& line : world.journal) {
    if (line.starts_with("err ") || line.starts_with("out ")) logged.push_back(line);
  }
  const Journal want = {
      "out Generated model for db,table: shop,a_b\n",
      "err Failed to generate model for table a__b: tables \"a_b\" and \"a__b\" both declare AB "
      "in out/model",
      "out Generated model for db,table: shop,x\n",
      "err Failed to generate model for table x_config: tables \"x\" and \"x_config\" both "
      "declare XConfig in out/model",
      "out Generated model for db,table: shop,user_info\n",
      "out Generated model for db,table: shop,UserInfo\n",
      "out Generated model for db,table: shop,user_info\n",
      "err Failed to generate model for table A_B: tables \"a_b\" and \"A_B\" both declare AB in "
      "out/model",
      "out Generated model for db,table: shop,x\n",
  };
  EXPECT_EQ(logged, want);
  EXPECT_FALSE(world.files.contains("out/model/a__b.go"));
}

TEST(RunEntriesTest, AFailedListingStopsTheRunAfterWhatWasWritten) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"t"};
  world.links["b"].tables = fail("Error 1045 (28000): denied");
  const Config config{.DbLisit = {entry("a"), entry("b"), entry("a")},
                      .OutputDir = "out",
                      .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config), 1);
  ASSERT_GE(world.journal.size(), 2u);
  EXPECT_EQ(world.journal.back(), "err Failed to get tables:Error 1045 (28000): denied");
  EXPECT_EQ(world.files.size(), 1u);
  EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), std::string("list a")), 1);
}

TEST(RunEntriesTest, KeysAreReadOnceWithTheListingAndTheirFailureStopsTheRun) {
  FakeWorld world;
  world.links["a"] = ordersOfUsers();
  world.links["b"].tables = std::vector<std::string>{"t"};
  world.links["b"].keys = fail("Error 1142 (42000): SELECT command denied");
  Config config{.DbLisit = {entry("a"), entry("b"), entry("a")},
                .OutputDir = "out",
                .ModuleName = "example/app",
                .Style = "idiomatic"};
  config.Team.Relations = true;

  EXPECT_EQ(world.run(config), 1);
  EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(),
                       std::string("list with comments and keys a shop")),
            1);
  EXPECT_EQ(world.journal.back(),
            "err Failed to read the foreign keys of database \"shop\": Error 1142 (42000): "
            "SELECT command denied");
  EXPECT_NE(world.files["out/model/users.go"].find(
                "Orders []Orders `gorm:\"foreignKey:UserID;references:ID\""),
            std::string::npos)
      << world.files["out/model/users.go"];
  EXPECT_NE(world.files["out/model/orders.go"].find(
                "*Users `gorm:\"foreignKey:UserID;references:ID;belongsTo:true"),
            std::string::npos);
  EXPECT_EQ(world.files.size(), 2u);

  // A table whose model cannot be made is named by no association: the
  // other file gets a note instead, whichever is read first.
  for (const int jobs : {0, 2, 3}) {
    FakeWorld broken;
    broken.links["a"] = world.links["a"];
    if (jobs == 3) {
      // "Users" comes first and declares the struct "users" would.
      broken.links["a"].tables = std::vector<std::string>{"Users", "orders", "users"};
    } else {
      broken.links["a"].by_name["users"].columns =
          std::vector<ColumnInfo>{column("id"), column("a.b")};
    }
    config.DbLisit = {entry("a")};
    EXPECT_EQ(broken.run(config, jobs), 0);
    const std::string orders = broken.files["out/model/orders.go"];
    EXPECT_EQ(orders.find("*Users"), std::string::npos) << orders;
    EXPECT_NE(orders.find("// Foreign key fk (user_id) references shop.users (id): no field, users "
                          "has no model here.\n"),
              std::string::npos)
        << orders;
  }

  // Without the key, the listing with the comments the idiomatic style
  // shows; in a classic entry, the listing alone.
  for (const bool relations : {false, true}) {
    FakeWorld plain;
    plain.links["a"] = world.links["a"];
    config.Team.Relations = relations;
    config.DbLisit = {entry("a")};
    if (relations) config.DbLisit[0].Style = "classic";
    EXPECT_EQ(plain.run(config), 0);
    EXPECT_EQ(plain.journal.front(), relations ? "list a" : "list with comments a shop");
    EXPECT_EQ(plain.files["out/model/users.go"].find("Orders"), std::string::npos);
  }
}

TEST(RunEntriesTest, AHandleThatCannotBeOpenedFailsItsTableOnly) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"t"};
  // The listing succeeds through a link the per-table handle cannot open.
  struct FlakyOpen final : public SchemaSource {
    FakeWorld& world;
    explicit FlakyOpen(FakeWorld& w) : world(w) {}
    Result<std::vector<std::string>> getTables(std::string_view link,
                                               WarningSink& warnings) override {
      return world.getTables(link, warnings);
    }
    Result<std::unique_ptr<TableHandle>> openTable(std::string_view, WarningSink&) override {
      return fail("dial tcp 127.0.0.1:1: connect: connection refused");
    }
    Result<std::unique_ptr<ColumnReader>> openReader(std::string_view, WarningSink&) override {
      return fail("unused");
    }
  } schema(world);
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config, schema), 0);
  EXPECT_EQ(world.journal.back(),
            "err Failed to generate model for table t: dial tcp 127.0.0.1:1: connect: connection "
            "refused");
  EXPECT_TRUE(world.files.empty());
}

// --jobs N: the same files, lines and exit status as a run without it, for
// worlds that exercise every kind of table failure, a refused entry, names
// declared twice, the last writer of one path, a listing failure and many
// tables (more than the read-ahead window).
// A style that shows table comments gets them with the entry's listing
// (for the tables the filter names, or all), each table its own by exact
// name; one whose comments cannot be read fails each table before any
// handle is opened. The classic style and --jobs list as before.
TEST(RunEntriesTest, TableCommentsComeWithTheListing) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"orders", "Users", "plain"};
  world.links["a"].comments = TableComments{{"orders", "Orders"}, {"users", "lower"}};
  world.links["b"].tables = std::vector<std::string>{"t"};
  world.links["b"].comments = fail("Error 1045 (28000): denied");
  Config config{.DbLisit = {entry("a"), entry("b"), entry("a", {"plain", "x"})},
                .OutputDir = "out",
                .ModuleName = "example/app"};
  for (ListItem& item : config.DbLisit) item.Style = "idiomatic";
  config.DbLisit[1].Pkg = "failing";
  config.DbLisit[2].Pkg = "filtered";
  EXPECT_EQ(world.run(config), 0);  // failed tables alone leave the status 0
  const std::vector<std::string> listings = {"list with comments a shop",
                                             "list with comments b shop",
                                             "list with comments a shop plain x"};
  std::vector<std::string> seen;
  std::ranges::copy_if(world.journal, std::back_inserter(seen),
                       [](const std::string& line) { return line.starts_with("list"); });
  EXPECT_EQ(seen, listings);
  EXPECT_NE(world.files["out/model/orders.go"].find("\n// Orders\ntype Orders struct"),
            std::string::npos)
      << world.files["out/model/orders.go"];
  EXPECT_NE(world.files["out/model/users.go"].find("// Users is a row of table Users.\ntype"),
            std::string::npos)
      << world.files["out/model/users.go"];
  EXPECT_EQ(std::ranges::count(world.journal, std::string("open b")), 0);
  EXPECT_EQ(
      std::ranges::count(world.journal, std::string("err Failed to generate model for table t: "
                                                    "Error 1045 (28000): denied")),
      1);
  EXPECT_TRUE(world.files.contains("out/filtered/plain.go"));

  for (const auto& [style, jobs] : {std::pair{"", 0}, std::pair{"idiomatic", 2}}) {
    FakeWorld again;
    again.links = world.links;
    Config other = config;
    other.DbLisit.resize(1);
    other.DbLisit[0].Style = style;
    again.run(other, jobs);
    EXPECT_EQ(again.journal.front(), "list a") << style << jobs;
  }
}

TEST(RunEntriesWithJobsTest, FilesLinesAndStatusAreThoseOfTheDefaultRun) {
  struct Scenario {
    const char* name;
    void (*setUp)(FakeWorld&, Config&);
  };
  const Scenario scenarios[] = {
      {"failures",
       [](FakeWorld& w, Config& c) {
         w.links["a"].tables = std::vector<std::string>{"cols", "dir", "file", "name", "ok"};
         w.links["a"].by_name["cols"].columns = fail("Error 1146 (42S02): gone");
         ColumnInfo bad = column("x");
         bad.ColumnDefault = {"`", true};
         w.links["a"].by_name["name"].columns = std::vector<ColumnInfo>{bad};
         w.failing_dirs["out/model"] = Error{"mkdir out/model: permission denied"};
         w.failing_files["out/three/file.go"] = Error{"write out/three/file.go: too large"};
         c.DbLisit = {entry("a", {"cols", "name"}), entry("a", {"dir"}), entry("a"),
                      entry("a", {"ok"})};
         c.DbLisit[0].Pkg = "one";
         c.DbLisit[2].Pkg = "three";
         c.DbLisit[3].Pkg = "func";  // refused by the entry check
       }},
      {"declared names",
       [](FakeWorld& w, Config& c) {
         w.links["a"].tables = std::vector<std::string>{
             "a_b", "a__b", "x", "x_config", "user_info", "UserInfo", "user_info"};
         w.links["a"].by_name["UserInfo"].columns = std::vector<ColumnInfo>{column("last")};
         w.links["b"].tables = std::vector<std::string>{"A_B", "x"};
         c.DbLisit = {entry("a"), entry("b")};
       }},
      {"listing failure",
       [](FakeWorld& w, Config& c) {
         w.links["a"].tables = std::vector<std::string>{"t", "u"};
         w.links["b"].tables = fail("Error 1045 (28000): denied");
         c.DbLisit = {entry("a"), entry("b"), entry("a")};
       }},
      {"team keys",
       [](FakeWorld& w, Config& c) {
         w.links["a"].tables = std::vector<std::string>{"users", "audit_log", "orders", "x"};
         w.links["a"].by_name["orders"].columns = fail("Error 1146 (42S02): gone");
         c.Style = "idiomatic";
         c.Team.Exclude = std::vector<std::string>{"audit_*", "old_*"};
         c.DbLisit = {entry("a"), entry("a")};
         c.DbLisit[1].Pkg = "two";
         c.DbLisit[1].Team.Renames = std::vector<Rename>{{"users", "Member"}, {"gone", "G"}};
       }},
      {"relations",
       [](FakeWorld& w, Config& c) {
         w.links["a"] = ordersOfUsers();
         c.Style = "idiomatic";
         c.Team.Relations = true;
         c.DbLisit = {entry("a")};
       }},
      {"many tables",
       [](FakeWorld& w, Config& c) {
         const std::vector<std::string> names = tableNames(300);
         w.links["a"].tables = names;
         w.links["a"].by_name["t7"].columns = fail("Error 1146 (42S02): gone");
         w.links["a"].by_name["t250"].columns = std::vector<ColumnInfo>{column("id")};
         c.DbLisit = {entry("a")};
       }},
  };
  for (const Scenario& scenario : scenarios) {
    FakeWorld plain;
    Config config{.DbLisit = {}, .OutputDir = "out", .ModuleName = "example/app"};
    scenario.setUp(plain, config);
    const int status = plain.run(config);
    for (int jobs : {1, 3, 64}) {
      FakeWorld world;
      Config same{.DbLisit = {}, .OutputDir = "out", .ModuleName = "example/app"};
      scenario.setUp(world, same);
      EXPECT_EQ(world.run(same, jobs), status) << scenario.name << " " << jobs;
      EXPECT_EQ(world.printed(), plain.printed()) << scenario.name << " " << jobs;
      EXPECT_EQ(world.files, plain.files) << scenario.name << " " << jobs;
      EXPECT_LE(world.server.most_open, jobs) << scenario.name;
    }
  }
}

// Four connections read batches of ten tables. A connection that breaks
// fails the batch it was reading and is set up anew for the next; the
// warnings given while a batch was read come right before its first line.
TEST(RunEntriesWithJobsTest, ABrokenConnectionFailsItsBatchAndWarningsStayWithTheirBatch) {
  FakeWorld world;
  const std::vector<std::string> names = tableNames(40);
  world.links["a"].tables = names;
  world.server.breaking_tables = {"t5", "t20"};
  world.server.warning_tables = {"t3", "t21"};
  world.server.warn_on_set_up = true;
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config, 4), 0);
  Journal lines = world.printed();
  // Set-up warnings are numbered by whichever thread came first: keep only
  // where they stand.
  for (std::string& line : lines) {
    if (line.starts_with("warn set-up ")) line = "warn set-up";
  }
  int set_up_warnings = 0;
  Journal outcomes;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "warn set-up") {
      ++set_up_warnings;
      continue;
    }
    outcomes.push_back(lines[k]);
  }
  // t5 breaks the batch t0..t9 after t3's warning; t20 breaks t20..t29
  // before t21 is read.
  Journal want;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == 0) want.push_back("warn about t3");
    if (i < 10 || (i >= 20 && i < 30)) {
      want.push_back("err Failed to generate model for table " + names[i] + ": invalid connection");
    } else {
      want.push_back("out Generated model for db,table: shop," + names[i] + "\n");
    }
  }
  EXPECT_EQ(outcomes, want);
  // At most four connections, and one more for each that broke; each
  // set-up's warning is printed once.
  EXPECT_EQ(set_up_warnings, world.server.set_ups);
  EXPECT_LE(world.server.set_ups, 6);
  EXPECT_EQ(world.files.size(), 20u);
}

// One thread, batches t0..t127, t128..t255 and t256..t259. Set-up 1 lists
// and reads the first batch, which t0 breaks; set-up 2 fails the second
// batch with its error; set-up 3 serves the third. Each set-up's warning
// comes first: with the listing, then with the batch it was made for.
TEST(RunEntriesWithJobsTest, AFailedSetUpFailsItsBatchWithTheSetUpError) {
  FakeWorld world;
  const std::vector<std::string> names = tableNames(260);
  world.links["a"].tables = names;
  world.server.breaking_tables = {"t0"};
  world.server.failing_set_ups = {2};
  world.server.warn_on_set_up = true;
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config, 1), 0);
  Journal want = {"warn set-up 1"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == 128) want.push_back("warn set-up 2");
    if (i == 256) want.push_back("warn set-up 3");
    const std::string failed = "err Failed to generate model for table " + names[i] + ": ";
    want.push_back(i < 128   ? failed + "invalid connection"
                   : i < 256 ? failed + "dial tcp: connection refused"
                             : "out Generated model for db,table: shop," + names[i] + "\n");
  }
  EXPECT_EQ(world.printed(), want);
}

// The first connection lists; the others are set up while it does, but
// only once it has logged in: a refused login is tried once. An entry that
// names its tables sets up no more connections than it names.
TEST(RunEntriesWithJobsTest, TheOtherConnectionsAreSetUpWhileTheFirstListsAfterItsLogin) {
  FakeWorld world;
  const std::vector<std::string> names = tableNames(40);
  world.links["a"].tables = names;
  world.server.listing_waits_for_set_ups = 4;
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
  EXPECT_EQ(world.run(config, 4), 0);
  EXPECT_EQ(world.server.set_ups_seen_by_listing, 4);
  EXPECT_EQ(world.server.set_ups, 4);
  EXPECT_EQ(world.files.size(), 40u);

  FakeWorld refused;
  refused.links["a"].tables = names;
  refused.server.failing_set_ups = {1};
  EXPECT_EQ(refused.run(config, 8), 1);
  EXPECT_EQ(refused.server.set_ups, 1);
  EXPECT_EQ(refused.printed(), Journal{"err Failed to get tables:dial tcp: connection refused"});

  // An entry that names two tables sets up two connections, not eight.
  FakeWorld named;
  named.links["a"].tables = names;
  const Config two{
      .DbLisit = {entry("a", {"t3", "t9"})}, .OutputDir = "out", .ModuleName = "example/app"};
  EXPECT_EQ(named.run(two, 8), 0);
  EXPECT_EQ(named.server.set_ups, 2);
  EXPECT_EQ(named.files.size(), 2u);
}

// A server that takes two connections: the other threads end, every table
// is generated, and one warning says so.
TEST(RunEntriesWithJobsTest, ConnectionsBeyondTheServersLimitAreDroppedWithOneWarning) {
  FakeWorld world;
  const std::vector<std::string> names = tableNames(30);
  world.links["a"].tables = names;
  world.server.limit = 2;
  world.server.hold_reads_until_set_ups = 8;
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config, 8), 0);
  int generated = 0, limit_warnings = 0;
  for (const std::string& line : world.printed()) {
    if (line.starts_with("out Generated")) ++generated;
    if (line.starts_with("warn the server refused one more connection")) {
      ++limit_warnings;
      EXPECT_EQ(line,
                "warn the server refused one more connection (Error 1040: Too many "
                "connections); going on with the 2 it accepted");
    }
    EXPECT_FALSE(line.starts_with("err ")) << line;
  }
  EXPECT_EQ(generated, 30);
  EXPECT_EQ(limit_warnings, 1);
  EXPECT_EQ(world.server.most_open, 2);
}

// With no connection left to carry on with, the limit fails the tables as a
// run without jobs would: the one connection breaks on t0, and its new
// set-up is refused for the limit.
TEST(RunEntriesWithJobsTest, AConnectionLimitWithNoConnectionOpenFailsTheTable) {
  FakeWorld world;
  const std::vector<std::string> names = tableNames(130);
  world.links["a"].tables = names;
  world.server.breaking_tables = {"t0"};
  world.server.limited_set_ups = {2};
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(world.run(config, 1), 0);
  for (const std::string name : {"t128", "t129"}) {
    const std::string line =
        "err Failed to generate model for table " + name + ": Error 1040: Too many connections";
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), line), 1) << name;
  }
  EXPECT_TRUE(world.files.empty());
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

using namespace fakes;

// A table with no columns is not in the db_name schema: it fails, in both
// reading paths, and its file stays; with --strict the status says so.
TEST(RunConfigTest, ATableWithNoColumnsFailsAndKeepsItsFile) {
  for (int jobs : {0, 2}) {
    FakeWorld world;
    world.links["a"].tables = std::vector<std::string>{"ghost", "users"};
    world.links["a"].by_name["ghost"].columns = std::vector<ColumnInfo>{};
    world.files["out/model/ghost.go"] = "package model // good\n";
    const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
    for (bool strict : {false, true}) {
      world.journal.clear();
      EXPECT_EQ(runConfig(config, world, world, world, {.jobs = jobs, .strict = strict}),
                strict ? 1 : 0);
      const Journal want = {
          "err Failed to generate model for table ghost: table \"ghost\" has no columns in "
          "database \"shop\": db_name must name the database the link opens",
          "out Generated model for db,table: shop,users\n",
      };
      EXPECT_EQ(world.printed(), want) << jobs;
      EXPECT_EQ(world.files["out/model/ghost.go"], "package model // good\n");
    }
  }
}

// An entry without db_name reads its columns from the link's database and
// names it in the success line; a link naming none fails the listing.
TEST(RunConfigTest, AnEntryWithoutDbNameTakesTheDatabaseOfItsLink) {
  const std::string link = "u:p@tcp(127.0.0.1:3306)/billing";
  const std::string bare = "u:p@tcp(127.0.0.1:3306)/";
  FakeWorld world;
  world.links[link].tables = std::vector<std::string>{"orders"};
  world.links[bare].tables = std::vector<std::string>{"orders"};
  Config config{.DbLisit = {entry(link)}, .OutputDir = "out", .ModuleName = "example/app"};
  config.DbLisit[0].DBName.clear();
  EXPECT_EQ(runConfig(config, world, world, world), 0);
  EXPECT_TRUE(std::ranges::count(world.journal, "columns billing.orders") == 1);
  EXPECT_EQ(world.printed(), Journal{"out Generated model for db,table: billing,orders\n"});

  world.journal.clear();
  config.DbLisit[0].Link = bare;
  EXPECT_EQ(runConfig(config, world, world, world), 1);
  EXPECT_EQ(world.printed(),
            Journal{"err Failed to get tables:db_name is not set and the link names no database: "
                    "set db_name, or end the link with /<database>"});

  // A db_name that differs is used, with a warning before the run.
  world.journal.clear();
  config.DbLisit[0] = entry(link);
  EXPECT_EQ(runConfig(config, world, world, world), 0);
  EXPECT_EQ(world.printed(),
            (Journal{"err warning: tabulon.json: db_list[0].db_name \"shop\" differs from the "
                     "database \"billing\" of its link",
                     "out Generated model for db,table: shop,orders\n"}));
}

// --prune removes the models no table writes and leftover temporary files
// of the listed entries' directories, never a file no style recognises; a
// removal that fails is a failure line, and --strict makes it status 1.
TEST(RunConfigTest, PruneRemovesStaleModelsAndLeftoversOnly) {
  FakeWorld world;
  FakeFileStore disk;
  world.links["a"].tables = std::vector<std::string>{"users"};
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
  ASSERT_EQ(runConfig(config, world, disk, world), 0);
  const std::string model = disk.files["out/model/users.go"];
  disk.files["out/model/dropped.go"] = model;
  disk.files["out/model/locked.go"] = model;
  disk.files["out/model/helpers.go"] = "package model\n\nfunc helper() {}\n";
  disk.files["out/model/.tabulon-abc.tmp"] = "partial";
  disk.files["out/model/.tabulon-.tmp"] = "not ours";
  disk.failing["out/model/locked.go"] = EACCES;

  world.journal.clear();
  EXPECT_EQ(runConfig(config, world, disk, world, {.prune = true}), 0);
  // A file that cannot be read is not known to be a model: it fails the
  // scan before any removal is tried.
  const Journal want = {
      "out Generated model for db,table: shop,users\n",
      "out Removed stale model file out/model/dropped.go\n",
      "err Failed to read a file of the entry directory: open out/model/locked.go: permission "
      "denied",
      "out Removed leftover temporary file out/model/.tabulon-abc.tmp\n",
  };
  EXPECT_EQ(world.printed(), want);
  EXPECT_FALSE(disk.files.contains("out/model/dropped.go"));
  EXPECT_FALSE(disk.files.contains("out/model/.tabulon-abc.tmp"));
  EXPECT_TRUE(disk.files.contains("out/model/helpers.go"));
  EXPECT_TRUE(disk.files.contains("out/model/.tabulon-.tmp"));
  EXPECT_EQ(runConfig(config, world, disk, world, {.strict = true, .prune = true}), 1);
}

// A removal that the file system refuses is reported with the file and why.
TEST(RunConfigTest, AFailedRemovalIsAFailureLine) {
  struct RefusingStore final : public FileStore {
    FakeFileStore inner;
    Result<void> createDirectories(const std::string& d) override {
      return inner.createDirectories(d);
    }
    Result<void> writeFile(const std::string& p, std::string_view b) override {
      return inner.writeFile(p, b);
    }
    Result<std::optional<std::string>> readHead(const std::string& p, std::size_t n) override {
      return inner.readHead(p, n);
    }
    PathStatus status(const std::string& p) override { return inner.status(p); }
    Result<std::vector<std::string>> listGoFiles(const std::string& d) override {
      return inner.listGoFiles(d);
    }
    Result<std::vector<std::string>> listTemporaryFiles(const std::string& d) override {
      return inner.listTemporaryFiles(d);
    }
    Result<void> removeFile(const std::string& p) override {
      return std::unexpected(pathError("remove", p, EROFS));
    }
  } disk;
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{};
  disk.inner.files["out/model/.tabulon-x.tmp"] = "";
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
  EXPECT_EQ(runConfig(config, world, disk, world, {.strict = true, .prune = true}), 1);
  EXPECT_EQ(world.printed(), Journal{"err Failed to remove a stale file: remove "
                                     "out/model/.tabulon-x.tmp: read-only file system"});
}

// Directories that an entry not listed also writes to are left alone: its
// tables are not known.
TEST(RunConfigTest, PruneSkipsDirectoriesOfEntriesNotListed) {
  FakeWorld world;
  FakeFileStore disk;
  world.links["a"].tables = std::vector<std::string>{"users"};
  ListItem other = entry("a");
  other.Pkg = "other";
  const Config config{.DbLisit = {entry("a"), entry("missing"), other},
                      .OutputDir = "out",
                      .ModuleName = "example/app"};
  disk.files["out/model/.tabulon-x.tmp"] = "";
  disk.files["out/other/.tabulon-x.tmp"] = "";
  EXPECT_EQ(runConfig(config, world, disk, world, {.prune = true}), 1);
  EXPECT_EQ(disk.files.size(), 3u);  // users.go and both leftovers
}

// Excluded tables are neither read nor written, and --prune keeps their
// files. A key of "types", "rename" or "exclude" that matches nothing is a
// warning after the run, naming where it stands; a top-level key counts as
// matched when it matches in any entry.
TEST(RunConfigTest, ExcludedTablesAreLeftAloneAndKeysThatMatchNothingWarn) {
  FakeWorld world;
  FakeFileStore disk;
  world.links["a"].tables = std::vector<std::string>{"users", "audit_log", "orders"};
  world.links["a"].by_name["orders"].columns =
      std::vector<ColumnInfo>{column("id"),
                              {.ColumnName = "total",
                               .DataType = "decimal",
                               .IsNullable = "YES",
                               .ColumnType = "decimal(9,2)"}};
  world.links["b"].tables = std::vector<std::string>{"items"};
  Config config{.DbLisit = {entry("a"), entry("b")},
                .OutputDir = "out",
                .ModuleName = "example/app",
                .Style = "idiomatic"};
  config.DbLisit[1].Pkg = "other";
  ASSERT_EQ(runConfig(config, world, disk, world), 0);
  ASSERT_TRUE(disk.files.contains("out/model/audit_log.go"));

  config.Team.Exclude = std::vector<std::string>{"audit_*", "orders.total", "old_*"};
  config.Team.Types =
      std::vector<TypeOverride>{{"decimal", "string", "", ""}, {"orders.nope", "string", "", ""}};
  config.DbLisit[1].Team.Renames =
      std::vector<Rename>{{"items", "Item"}, {"items.idd", "X"}, {"gone", "Gone"}};
  for (const int jobs : {0, 2}) {
    world.journal.clear();
    EXPECT_EQ(runConfig(config, world, disk, world, {.jobs = jobs, .prune = true}), 0);
    const Journal want = {
        "out Generated model for db,table: shop,users\n",
        "out Generated model for db,table: shop,orders\n",
        "out Generated model for db,table: shop,items\n",
        "err warning: tabulon.json: types: \"orders.nope\" matches no column",
        "err warning: tabulon.json: exclude: \"old_*\" matches no table",
        "err warning: tabulon.json: db_list[1].rename: \"items.idd\" matches no column",
        "err warning: tabulon.json: db_list[1].rename: \"gone\" matches no table",
    };
    EXPECT_EQ(world.printed(), want) << jobs;
    EXPECT_EQ(std::ranges::count(world.journal, "columns shop.audit_log"), 0) << jobs;
    EXPECT_FALSE(world.server.read_tables.contains("audit_log")) << jobs;
    EXPECT_TRUE(disk.files.contains("out/model/audit_log.go")) << jobs;
    EXPECT_EQ(disk.files["out/model/orders.go"].find("column:total"), std::string::npos);
    EXPECT_NE(disk.files["out/other/items.go"].find("type Item struct"), std::string::npos);
  }
}

// A key is judged only when every entry that takes it was read to the end:
// a table that could not be read, or an entry the run never reached, might
// have held what it selects.
TEST(RunConfigTest, KeysOfEntriesNotReadToTheEndNeverWarn) {
  for (const bool table_fails : {false, true}) {
    FakeWorld world;
    world.links["a"].tables = std::vector<std::string>{"users", "orders"};
    if (table_fails) world.links["a"].by_name["orders"].columns = fail("Error 1146: gone");
    Config config{.DbLisit = {entry("a"), entry("missing")},
                  .OutputDir = "out",
                  .ModuleName = "example/app",
                  .Style = "idiomatic"};
    config.Team.Types = std::vector<TypeOverride>{{"decimal", "string", "", ""}};
    config.DbLisit[0].Team.Renames = std::vector<Rename>{{"users.nope", "X"}};
    EXPECT_EQ(world.run(config), 1);
    std::vector<std::string> warnings;
    for (const std::string& line : world.printed()) {
      if (line.find("matches no") != std::string::npos) warnings.push_back(line);
    }
    // The top-level key waits for the entry the run never reached.
    std::vector<std::string> want;
    if (!table_fails) {
      want.emplace_back(
          "err warning: tabulon.json: db_list[0].rename: \"users.nope\" matches no column");
    }
    EXPECT_EQ(warnings, want) << table_fails;
  }
}

}  // namespace
}  // namespace tabulon
