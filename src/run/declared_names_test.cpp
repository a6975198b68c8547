// The package a run leaves: tables whose files Go takes for one fail, and
// declared names are judged against the files as the run leaves them.
#include "run/declared_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/fake_world_test.hpp"

namespace tabulon {
namespace {

using namespace fakes;

std::string generated(const std::string& table) {
  return "out Generated model for db,table: shop," + table + "\n";
}

std::string failed(const std::string& table, const std::string& why) {
  return "err Failed to generate model for table " + table + ": " + why;
}

TEST(DeclaredNamesTest, TablesWhoseFileNamesCoincideAfterTheAffixesOrAsGoFoldsThemFail) {
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{
      "ab_test",           "ab_test_model", "_x",      "x_x",     "users_linux",
      "users_linux_model", "a\u03c2",       "a\u03c3", "s\u017f", "ss",
      "UserInfo",          "user_info",     "id_",     "k",       "\u212a"};
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
  for (const int jobs : {0, 2}) {
    world.journal.clear();
    world.files.clear();
    EXPECT_EQ(world.run(config, jobs), 0);
    const Journal want = {
        generated("ab_test"),
        failed("ab_test_model",
               R"(tables "ab_test" and "ab_test_model" both write out/model/ab_test_model.go)"),
        generated("_x"),
        failed("x_x", R"(tables "_x" and "x_x" both write out/model/x_x.go)"),
        generated("users_linux"),
        failed("users_linux_model", R"(tables "users_linux" and "users_linux_model" both write )"
                                    "out/model/users_linux_model.go"),
        generated("a\u03c2"),
        failed("a\u03c3",
               "tables \"a\u03c2\" and \"a\u03c3\" give out/model the files a\u03c2.go "
               "and a\u03c3.go, which Go refuses as a case-insensitive file name "
               "collision"),
        generated("s\u017f"),
        failed("ss",
               "tables \"s\u017f\" and \"ss\" give out/model the files s\u017f.go and "
               "ss.go, which Go refuses as a case-insensitive file name collision"),
        // One snake-case name: the later table takes the file over.
        generated("UserInfo"),
        generated("user_info"),
        generated("id_"),
        generated("k"),
        // U+212A lower-cases to "k": one snake-case name again.
        generated("\u212a"),
    };
    EXPECT_EQ(world.printed(), want) << "jobs " << jobs;
    // Each file holds the model of the table that was reported last for it.
    EXPECT_NE(world.files["out/model/ab_test_model.go"].find("Table: \"ab_test\""),
              std::string::npos);
    EXPECT_NE(world.files["out/model/x_x.go"].find("Table: \"_x\""), std::string::npos);
    EXPECT_NE(world.files["out/model/user_info.go"].find("Table: \"user_info\""),
              std::string::npos);
    EXPECT_TRUE(world.files.contains("out/model/id_.go"));
  }
}

// UserInfo and userinfo both declare Userinfo, but user_info takes the file
// of UserInfo over: the package the run leaves compiles, whatever the order
// of the tables, in one listing or across entries.
TEST(DeclaredNamesTest, NamesAreJudgedInThePackageTheRunLeaves) {
  const std::vector<std::vector<std::string>> orders = {
      {"UserInfo", "userinfo", "user_info"},
      {"userinfo", "UserInfo", "user_info"},
      {"UserInfo", "user_info", "userinfo"},
  };
  for (const auto& order : orders) {
    for (const bool entries : {false, true}) {
      FakeWorld world;
      world.links["a"].tables = order;
      Config config{.DbLisit = {}, .OutputDir = "out", .ModuleName = "example/app"};
      if (entries) {
        for (const std::string& table : order) config.DbLisit.push_back(entry("a", {table}));
      } else {
        config.DbLisit.push_back(entry("a"));
      }
      EXPECT_EQ(world.run(config), 0);
      const Journal want = {generated(order[0]), generated(order[1]), generated(order[2])};
      EXPECT_EQ(world.printed(), want) << order[0] << "," << order[1] << "," << entries;
      EXPECT_EQ(world.files.size(), 2u);
    }
  }

  // When the table that takes a file over comes first, the clash stays in
  // the package, and the later table fails.
  FakeWorld world;
  world.links["a"].tables = std::vector<std::string>{"user_info", "UserInfo", "userinfo"};
  const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
  EXPECT_EQ(world.run(config), 0);
  const Journal want = {
      generated("user_info"), generated("UserInfo"),
      failed("userinfo", R"(tables "UserInfo" and "userinfo" both declare Userinfo in out/model)")};
  EXPECT_EQ(world.printed(), want);
}

// A, A__ and a all declare A. a takes a.go over from A, so A__ cannot count
// on a.go being gone: a would clash with it and keep A's model beside it.
// A__ fails instead, naming the table whose model a.go will hold.
TEST(DeclaredNamesTest, ALaterRewriteCountsWithTheNamesItWillDeclare) {
  for (const std::string_view style : {"classic", "idiomatic"}) {
    for (const bool entries : {false, true}) {
      for (const int jobs : {0, 2}) {
        FakeWorld world;
        const std::vector<std::string> order = {"A", "A__", "a"};
        world.links["a"].tables = order;
        Config config{.DbLisit = {},
                      .OutputDir = "out",
                      .ModuleName = "example/app",
                      .Style = std::string(style)};
        if (entries) {
          for (const std::string& table : order) config.DbLisit.push_back(entry("a", {table}));
        } else {
          config.DbLisit.push_back(entry("a"));
        }
        EXPECT_EQ(world.run(config, jobs), 0);
        const Journal want = {
            generated("A"),
            failed("A__", R"(tables "a" and "A__" both declare A in out/model)"),
            generated("a"),
        };
        EXPECT_EQ(world.printed(), want) << style << " " << entries << " " << jobs;
        EXPECT_EQ(world.files.size(), 1u);
        EXPECT_NE(world.files["out/model/a.go"].find("\"a\""), std::string::npos);
      }
    }
  }
}

// user_info takes user_info.go over from UserInfo with other names, but
// would clash with user-info: what UserInfo leaves in the file may stay, so
// neither UserInfo nor a table clashing with it counts on the file going.
TEST(DeclaredNamesTest, AFileWhoseLaterTableWouldBeRefusedCountsAsItIs) {
  struct Case {
    std::vector<std::string> order;
    Journal want;
  };
  const std::string user_info_fails = failed(
      "user_info", R"(tables "user-info" and "user_info" both declare UserInfo in out/model)");
  const std::vector<Case> cases = {
      // UserInfo is judged, though a later table takes its file over.
      {{"userinfo", "user-info", "UserInfo", "user_info"},
       {generated("userinfo"), generated("user-info"),
        failed("UserInfo",
               R"(tables "userinfo" and "UserInfo" both declare Userinfo in out/model)"),
        user_info_fails}},
      // userinfo is judged against UserInfo's file as it is.
      {{"user-info", "UserInfo", "userinfo", "user_info"},
       {generated("user-info"), generated("UserInfo"),
        failed("userinfo",
               R"(tables "UserInfo" and "userinfo" both declare Userinfo in out/model)"),
        user_info_fails}},
  };
  for (const Case& c : cases) {
    FakeWorld world;
    world.links["a"].tables = c.order;
    const Config config{.DbLisit = {entry("a")}, .OutputDir = "out", .ModuleName = "example/app"};
    EXPECT_EQ(world.run(config), 0);
    EXPECT_EQ(world.printed(), c.want) << c.order[0];
    EXPECT_EQ(world.files.size(), 2u) << c.order[0];
  }
}

}  // namespace
}  // namespace tabulon
