// The per-table step's handling of the entry's own texts: which entries fail
// before anything is opened or written, and where the file goes.
#include "run/process_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/entry_check.hpp"
#include "run/fake_world_test.hpp"

namespace tabulon {
namespace {

using namespace fakes;

// The second test shows this entry succeeds, so each case of the first changes one text from it
// and fails on that text alone.
ListItem entry() {
  return ListItem{.Pkg = "model", .Link = "l", .DBName = "db", .Table = {}, .Const = "AppDb"};
}

// The per-table step as the run takes it: to the model file of the table in
// the entry's directory.
Result<void> process(const ListItem& item, std::string_view table, const Config& conf,
                     FakeWorld& world, DeclaredNames& declared) {
  const std::string dir = entryDirectory(item, conf);
  // FakeWorld stands in as the schema source, the warning sink and the file store at once, so
  // every open, column read, mkdir, write and close lands in its one journal.
  return processTable(item, table, dir, modelFilePath(dir, table), conf, world, world, world,
                      declared);
}

// The module name here is a valid import path; the first test overrides it per case.
Config config(std::string output_dir) {
  return Config{.DbLisit = {}, .OutputDir = std::move(output_dir), .ModuleName = "example/app"};
}

TEST(ProcessTableTest, EntryValuesThatWouldBreakTheFileFailEveryTableBeforeAnythingIsOpened) {
  // Each case breaks one of the package, constant, module or output directory, and `want` is the
  // exact message checkEntry's refusal gives for it.
  const struct {
    std::string pkg;
    std::string constant;
    std::string module;
    std::string output_dir;
    std::string want;
  } cases[] = {
      {"", "AppDb", "example/app", "out", R"(pkg "" is not a Go package name)"},
      {"func", "AppDb", "example/app", "out", R"(pkg "func" is not a Go package name)"},
      {"_", "AppDb", "example/app", "out", R"(pkg "_" is not a Go package name)"},
      {"../x", "AppDb", "example/app", "out", R"(pkg "../x" is not a Go package name)"},
      {std::string("mo\0del", 6), "AppDb", "example/app", "out",
       R"(pkg "mo\x00del" is not a Go package name)"},
      {"model", "", "example/app", "out", R"(const "" is not an exported Go identifier)"},
      {"model", "appDb", "example/app", "out", R"(const "appDb" is not an exported Go identifier)"},
      {"model", "App.Db", "example/app", "out",
       R"(const "App.Db" is not an exported Go identifier)"},
      {"model", "AppDb", "", "out", R"(module_name "" is not a Go import path)"},
      {"model", "AppDb", "example app", "out",
       R"(module_name "example app" is not a Go import path)"},
      {"model", "AppDb", "ex\"ample", "out", R"(module_name "ex\"ample" is not a Go import path)"},
      {"model", "AppDb", "ex\\ample", "out", R"(module_name "ex\\ample" is not a Go import path)"},
      {"model", "AppDb", "example/app", std::string("out\0junk", 8),
       R"(output_dir "out\x00junk" holds a NUL byte)"},
  };
  for (const auto& c : cases) {
    ListItem item = entry();
    item.Pkg = c.pkg;
    item.Const = c.constant;
    Config conf = config(c.output_dir);
    conf.ModuleName = c.module;
    FakeWorld world;
    DeclaredNames declared;
    const Result<void> got = process(item, "t", conf, world, declared);
    // ASSERT rather than EXPECT: reading error() of a success is undefined, so a passing process
    // stops the test here.
    ASSERT_FALSE(got.has_value()) << c.want;
    EXPECT_EQ(got.error().message, c.want);
    // An empty journal proves the refusal came before the handle was opened and before any
    // directory or file was made.
    EXPECT_TRUE(world.journal.empty()) << c.want;
  }
}

TEST(ProcessTableTest, AnEmptyOutputDirectoryMeansTheWorkingDirectory) {
  const struct {
    std::string output_dir;
    std::string model_dir;
  } cases[] = {{"", "model"}, {"out", "out/model"}, {"/", "//model"}, {".", "./model"}};
  for (const auto& c : cases) {
    FakeWorld world;
    // One column is enough, since writeTable refuses a table with none.
    world.links["l"].by_name["UserInfo"].columns =
        std::vector<ColumnInfo>{{.ColumnName = "id", .DataType = "int", .IsNullable = "NO"}};
    DeclaredNames declared;
    const Result<void> got = process(entry(), "UserInfo", config(c.output_dir), world, declared);
    EXPECT_TRUE(got.has_value()) << c.output_dir << ": " << got.error().message;
    // Columns are read before mkdir and write, and the handle closes last; UserInfo becomes the
    // snake-case file user_info.go.
    const Journal want = {"open l", "columns db.UserInfo", "mkdir " + c.model_dir,
                          "write " + c.model_dir + "/user_info.go", "close"};
    EXPECT_EQ(world.journal, want) << c.output_dir;
  }
}

}  // namespace
}  // namespace tabulon
