// The per-table step's handling of the entry's own texts: which entries fail
// before anything is opened or written, and where the file goes.
#include "run/process_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tabulon {
namespace {

// Records every call as one line; every table has the one column "id".
class FakeWorld final : public SchemaSource, public FileStore {
 public:
  std::vector<std::string> journal;

  Result<std::vector<std::string>> getTables(std::string_view) override { return fail("unused"); }
  Result<std::unique_ptr<TableHandle>> openTable(std::string_view link) override {
    journal.push_back("open " + std::string(link));
    return std::make_unique<Handle>();
  }
  Result<std::unique_ptr<ColumnReader>> openReader(std::string_view, WarningSink&) override {
    return fail("unused");
  }
  Result<void> createDirectories(const std::string& dir) override {
    journal.push_back("mkdir " + dir);
    return {};
  }
  Result<void> writeFile(const std::string& path, std::string_view) override {
    journal.push_back("write " + path);
    return {};
  }

 private:
  struct Handle final : public TableHandle {
    Result<std::vector<ColumnInfo>> getColumns(std::string_view, std::string_view) override {
      ColumnInfo id;
      id.ColumnName = "id";
      id.DataType = "int";
      id.IsNullable = "NO";
      return std::vector<ColumnInfo>{id};
    }
  };
};

ListItem entry() {
  return ListItem{.Pkg = "model", .Link = "l", .DBName = "db", .Table = {}, .Const = "AppDb"};
}

Config config(std::string output_dir) {
  return Config{.DbLisit = {}, .OutputDir = std::move(output_dir), .ModuleName = "example/app"};
}

TEST(ProcessTableTest, EntryValuesThatWouldBreakTheFileFailEveryTableBeforeAnythingIsOpened) {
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
    const Result<void> got = processTable(item, "t", conf, world, world, declared);
    ASSERT_FALSE(got.has_value()) << c.want;
    EXPECT_EQ(got.error().message, c.want);
    EXPECT_TRUE(world.journal.empty()) << c.want;
  }
}

TEST(ProcessTableTest, AnEmptyOutputDirectoryMeansTheWorkingDirectory) {
  const struct {
    std::string output_dir;
    std::vector<std::string> want;
  } cases[] = {
      {"", {"open l", "mkdir model", "write model/user_info.go"}},
      {"out", {"open l", "mkdir out/model", "write out/model/user_info.go"}},
      {"/", {"open l", "mkdir //model", "write //model/user_info.go"}},
      {".", {"open l", "mkdir ./model", "write ./model/user_info.go"}},
  };
  for (const auto& c : cases) {
    FakeWorld world;
    DeclaredNames declared;
    const Result<void> got =
        processTable(entry(), "UserInfo", config(c.output_dir), world, world, declared);
    EXPECT_TRUE(got.has_value()) << c.output_dir << ": " << got.error().message;
    EXPECT_EQ(world.journal, c.want) << c.output_dir;
  }
}

}  // namespace
}  // namespace tabulon
