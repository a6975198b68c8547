#include "model/file_name.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tabulon {
namespace {

TEST(ModelFileNameTest, KeepsEveryFileInItsGoPackage) {
  const struct {
    std::string_view table;
    std::string_view want;
  } cases[] = {
      // Names Go builds as they are stay as they are.
      {"user_info", "user_info.go"},
      {"UserInfo", "user_info.go"},
      {"test", "test.go"},
      {"linux", "linux.go"},
      {"latest_contest", "latest_contest.go"},
      {"linux_users", "linux_users.go"},
      {"a_test_x", "a_test_x.go"},
      {"名称_表", "名称_表.go"},
      // Files Go ignores for their first character.
      {"_audit", "x_audit.go"},
      {".hidden", "x.hidden.go"},
      {"__x", "x__x.go"},
      {"$user", "x$user.go"},
      {"-x", "x-x.go"},
      {"#1", "x#1.go"},
      {"名", "名.go"},
      // Test files and build constraints.
      {"ab_test", "ab_test_model.go"},
      {"maintenances_windows", "maintenances_windows_model.go"},
      {"x_linux_amd64", "x_linux_amd64_model.go"},
      {"x_linux_amd64_test", "x_linux_amd64_test_model.go"},
      {"a_js", "a_js_model.go"},
      {"a_wasm", "a_wasm_model.go"},
      {"a_386", "a_386_model.go"},
      {"a_ios", "a_ios_model.go"},
      {"a_android", "a_android_model.go"},
      {"a_mips64p32le", "a_mips64p32le_model.go"},
      {"_linux", "x_linux_model.go"},
      {"AbTest", "ab_test_model.go"},
      // Go reads a name up to its first "." for constraints, the whole name
      // for test files.
      {"a_linux.b", "a_linux_model.b.go"},
      {"a.b_linux", "a.b_linux.go"},
      {"a.b_test", "a.b_test_model.go"},
      {"a_linux.b_test", "a_linux_model.b_test_model.go"},
      {"a_wasip1", "a_wasip1_model.go"},
      // After a trailing "_" the last word is empty, which is no suffix.
      {"id_", "id_.go"},
      {"_", "x_.go"},
      {"__", "x__.go"},
      {"ab_test_", "ab_test_.go"},
      {"AbTest_", "ab_test_.go"},
      {"_test_", "x_test_.go"},
      {"a_linux_", "a_linux_.go"},
      {"a_linux_amd64_", "a_linux_amd64_.go"},
      {"a_.b", "a_.b.go"},
      {"a_linux._", "a_linux_model._.go"},
      {".x_", "x.x_.go"},
  };
  for (const auto& c : cases) {
    const Result<std::string> name = modelFileName(c.table);
    ASSERT_TRUE(name.has_value()) << c.table << ": " << name.error().message;
    EXPECT_EQ(*name, c.want) << c.table;
  }
}

// The standard output of `command`, without its last line feed.
std::string outputOf(const char* command) {
  std::string out;
  if (FILE* pipe = popen(command, "r")) {
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

// The keys of the Go map literal `var <name> = map[string]bool{...}` in
// `source`.
std::vector<std::string> goMapKeys(const std::string& source, const std::string& name) {
  std::vector<std::string> keys;
  const std::size_t start = source.find("var " + name + " = map[string]bool{");
  if (start == std::string::npos) return keys;
  const std::size_t end = source.find('}', start);
  for (std::size_t quote = source.find('"', start); quote < end;) {
    const std::size_t close = source.find('"', quote + 1);
    keys.push_back(source.substr(quote + 1, close - quote - 1));
    quote = source.find('"', close + 1);
  }
  return keys;
}

// Every word that the installed Go reads as a build constraint in a file
// name gets "_model" after it.
TEST(ModelFileNameTest, KnowsTheWordsOfTheInstalledGo) {
  const std::string goroot = outputOf("go env GOROOT 2>/dev/null");
  ASSERT_FALSE(goroot.empty()) << "the go command is needed";
  std::ifstream file(goroot + "/src/go/build/syslist.go");
  std::stringstream source;
  source << file.rdbuf();
  for (const char* list : {"knownOS", "knownArch"}) {
    const std::vector<std::string> words = goMapKeys(source.str(), list);
    EXPECT_GT(words.size(), 10u) << list << " not found in " << goroot;
    for (const std::string& word : words) {
      EXPECT_EQ(modelFileName("a_" + word).value_or(""), "a_" + word + "_model.go") << list;
    }
  }
}

TEST(ModelFileNameTest, FoldsAsGoComparesFileNames) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool same;
  } cases[] = {
      {"a\u03c2.go", "a\u03c3.go", true},                                 // final and medial sigma
      {"a\u03a3.go", "a\u03c2.go", true},   {"k.go", "\u212a.go", true},  // Kelvin sign
      {"user.go", "USER.go", true},         {"\u017f.go", "s.go", true},  // long s
      {"\u00b5.go", "\u03bc.go", true},                                   // micro sign, mu
      {"\xff.go", "\xef\xbf\xbd.go", true},  // as Go reads an ill-formed byte
      {"\u00df.go", "ss.go", false},         // only simple foldings count
      {"\u0130.go", "i.go", false},         {"user_info.go", "userinfo.go", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(goFileNameFold(c.a) == goFileNameFold(c.b), c.same) << c.a << " " << c.b;
  }
}

TEST(ModelFileNameTest, RefusesWhatIsNoFileName) {
  const struct {
    std::string_view table;
    std::string_view want;
  } cases[] = {
      {"", R"(table "" gives no file name)"},
      {"2/", R"(table "2/" gives a file name holding a "/" or NUL)"},
      {"a/b", R"(table "a/b" gives a file name holding a "/" or NUL)"},
      {std::string_view("a\0b", 3), R"(table "a\x00b" gives a file name holding a "/" or NUL)"},
  };
  for (const auto& c : cases) {
    const Result<std::string> name = modelFileName(c.table);
    ASSERT_FALSE(name.has_value()) << c.table;
    EXPECT_EQ(name.error().message, c.want);
  }
}

}  // namespace
}  // namespace tabulon
