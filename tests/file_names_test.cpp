// End-to-end runs over tables whose file names Go reads specially: every
// model the run reports stays in its file, and the package it leaves builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/gorm_module.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

// The model files under <dir>/out/model, by name.
std::map<std::string, std::string> modelFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/out/model")) {
    files[e.path().filename().string()] = readFile(e.path().string());
  }
  return files;
}

// Go builds and vets the package, and leaves none of its files out.
void expectThePackageBuilds(const TempDir& dir, const std::map<std::string, std::string>& files) {
  const GormModule module(dir.path() + "/app", dir.path());
  for (const auto& [name, text] : files) module.addFile("model", name, text);
  const RunResult vet = module.go("vet ./...");
  EXPECT_EQ(vet.status, 0) << vet.out << vet.err;
  EXPECT_EQ(module.filesLeftOutOfPackages(), std::vector<std::string>{});
}

std::string failedLine(const std::string& table, const std::string& why) {
  return "Failed to generate model for table " + table + ": " + why + "\n";
}

TEST(FileNamesTest, NoModelReplacesAnotherUnderAnAffixedOrFoldedFileName) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("file_names");
  std::string ddl;
  for (const char* table : {"id_", "_y_", "ab_test", "ab_test_model", "_x", "x_x", "users_linux",
                            "users_linux_model", "a\u03c2", "a\u03c3", "UserInfo", "user_info"}) {
    ddl += "CREATE TABLE " + sqlName(table) + " (id INT);";
  }
  createDatabase(db, ddl);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The server lists the tables in the order of their names' bytes.
  EXPECT_EQ(r.out, generatedLines(db, {"UserInfo", "_x", "_y_", "ab_test", "a\u03c2", "id_",
                                       "user_info", "users_linux"}));
  EXPECT_EQ(stripTimestamps(r.err),
            failedLine("ab_test_model", R"(tables "ab_test" and "ab_test_model" both write )"
                                        "out/model/ab_test_model.go") +
                failedLine("a\u03c3",
                           "tables \"a\u03c2\" and \"a\u03c3\" give out/model the "
                           "files a\u03c2.go and a\u03c3.go, which Go refuses as a "
                           "case-insensitive file name collision") +
                failedLine("users_linux_model",
                           R"(tables "users_linux" and "users_linux_model" both write )"
                           "out/model/users_linux_model.go") +
                failedLine("x_x", R"(tables "_x" and "x_x" both write out/model/x_x.go)"));
  const std::map<std::string, std::string> files = modelFiles(dir.path());
  std::map<std::string, std::string> tables;  // file: the table it is for
  for (const auto& [name, text] : files) {
    const std::size_t at = text.find("Table: \"");
    tables[name] = text.substr(at + 8, text.find('"', at + 8) - at - 8);
  }
  const std::map<std::string, std::string> want = {
      {"ab_test_model.go", "ab_test"},
      {"a\u03c2.go", "a\u03c2"},
      {"id_.go", "id_"},
      {"user_info.go", "user_info"},
      {"users_linux_model.go", "users_linux"},
      {"x_y_.go", "_y_"},
      {"x_x.go", "_x"},
  };
  EXPECT_EQ(tables, want);
  expectThePackageBuilds(dir, files);
}

// UserInfo and userinfo both declare Userinfo, but user_info, listed last,
// takes the file of UserInfo over: the package the run leaves builds.
TEST(FileNamesTest, DeclaredNamesAreJudgedInThePackageTheRunLeaves) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("final_package");
  createDatabase(db,
                 "CREATE TABLE UserInfo (id INT); CREATE TABLE userinfo (id INT);"
                 "CREATE TABLE user_info (id INT);");
  std::string config = R"({"output_dir": "out", "module_name": "example/app", "db_list": [)";
  for (const char* table : {"UserInfo", "userinfo", "user_info"}) {
    if (!config.ends_with('[')) config += ",";
    config += R"({"pkg": "model", "const": "AppDb", "link": ")";
    config += s->tcpLink(db);
    config += R"(", "db_name": ")";
    config += db;
    config += R"(", "table": [")";
    config += table;
    config += R"("]})";
  }
  config += "]}";
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", config);
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, generatedLines(db, {"UserInfo", "userinfo", "user_info"}));
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> files = modelFiles(dir.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files.at("user_info.go").find("type UserInfo struct"), std::string::npos);
  expectThePackageBuilds(dir, files);
}

// A, A__ and a all declare A, and a takes a.go over from A: A__ fails, for
// a would clash with it and leave A's model beside it.
TEST(FileNamesTest, ATableThatALaterRewriteWouldClashWithFails) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("later_rewrite");
  createDatabase(db,
                 "CREATE TABLE A (id INT); CREATE TABLE A__ (id INT); CREATE TABLE a (id INT);");
  for (const std::string style : {"classic", "idiomatic"}) {
    SCOPED_TRACE(style);
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json",
              R"({"style": ")" + style + "\", " + singleEntryConfig(s->tcpLink(db), db).substr(1));
    const RunResult r = runTabulon(dir.path());
    EXPECT_EQ(r.out, generatedLines(db, {"A", "a"}));
    EXPECT_EQ(stripTimestamps(r.err),
              failedLine("A__", R"(tables "a" and "A__" both declare A in out/model)"));
    const std::map<std::string, std::string> files = modelFiles(dir.path());
    ASSERT_EQ(files.size(), 1u);
    expectThePackageBuilds(dir, files);
  }
}

}  // namespace
}  // namespace tabulon::testing
