// The run's decisions, checked against fake databases, files and console:
// which tables are picked, what each failure does, and the order of effects.
#include "run/run_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/fake_world_test.hpp"

namespace tabulon {
namespace {

using namespace fakes;

ColumnInfo column(std::string name) {
  return ColumnInfo{.ColumnName = std::move(name), .DataType = "int", .IsNullable = "NO"};
}

ListItem entry(std::string link, std::vector<std::string> filter = {}) {
  return ListItem{.Pkg = "model",
                  .Link = std::move(link),
                  .DBName = "shop",
                  .Table = std::move(filter),
                  .Const = "ShopDb"};
}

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

TEST(RunEntriesTest, AHandleThatCannotBeOpenedFailsItsTableOnly) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"t"};
  // The listing succeeds through a link the per-table handle cannot open.
  struct FlakyOpen final : public SchemaSource {
    FakeWorld& world;
    explicit FlakyOpen(FakeWorld& w) : world(w) {}
    Result<std::vector<std::string>> getTables(std::string_view link) override {
      return world.getTables(link);
    }
    Result<std::unique_ptr<TableHandle>> openTable(std::string_view) override {
      return fail("dial tcp 127.0.0.1:1: connect: connection refused");
    }
  } schema(world);
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};

  EXPECT_EQ(runEntries(config, schema, world, world), 0);
  EXPECT_EQ(world.journal.back(),
            "err Failed to generate model for table t: dial tcp 127.0.0.1:1: connect: connection "
            "refused");
  EXPECT_TRUE(world.files.empty());
}

}  // namespace
}  // namespace tabulon
