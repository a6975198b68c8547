#include "model/file_name.hpp"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    const Result<std::string> name = modelFileName(c.table);
    ASSERT_TRUE(name.has_value()) << c.table << ": " << name.error().message;
    EXPECT_EQ(*name, c.want) << c.table;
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
