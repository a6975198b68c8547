/*
 * Checks the Go name rules against tables of inputs: which names get an "X" to become exported,
 * which texts are package names or exported identifiers, which are keywords, and which are import
 * paths. Each table pairs an input with its expected result.
 */
#include "model/go_names.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(GoNamesTest, NamesGoWouldNotExportGetAnX) {
  const struct {
    std::string_view in;
    // A std::string, so exportedGoName's result compares directly, and c.want == c.in gives the
    // expected isExportedGoName.
    std::string want;
  } cases[] = {
      {"UserId", "UserId"},
      {"\u00c9tat", "\u00c9tat"},    // É is Lu
      {"\u03a9mega", "\u03a9mega"},  // Ω is Lu
      {"\u10A0x", "\u10A0x"},        // Georgian capital (Asomtavruli) is Lu
      {"userId", "XuserId"},
      {"\u540d\u79f0Id", "X\u540d\u79f0Id"},  // 名 has no case (Lo)
      {"2fa", "X2fa"},
      {"\u01C5aB", "X\u01C5aB"},  // title-case digraph ǅ is Lt
      {"\u01C4aB", "\u01C4aB"},   // its capital form Ǆ is Lu
      {"\u00DF", "X\u00DF"},      // ß is Ll
      {"_", "X_"},
      {"", "X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportedGoName(std::string(c.in)), c.want) << c.in;
    // Every input in this table is made of identifier characters, so a name comes back unchanged
    // exactly when Go already exports it; this ties the two functions together.
    EXPECT_EQ(isExportedGoName(c.in), c.want == c.in) << c.in;
  }
  // No prefix makes these identifiers; they stay for the safety check.
  for (const std::string_view in : {"a b", "../x", "-", "a\xC3", "\xC3"}) {
    // A truncated two-byte sequence, "a\xC3", is treated like the space and the slash: unchanged
    // and not exported.
    EXPECT_EQ(exportedGoName(std::string(in)), in) << in;
    EXPECT_FALSE(isExportedGoName(in)) << in;
  }
}

TEST(GoNamesTest, PackageNamesAndExportedIdentifiers) {
  const struct {
    std::string_view in;
    bool package_name;
    bool exported;
  } cases[] = {
      {"model", true, false},        {"Model", true, true},
      {"\u540d\u79f0", true, false}, {"m2", true, false},
      {"init", true, false},         {"main", true, false},
      {"AppDb", true, true},         {"\u00c9tat", true, true},
      {"_x", true, false},           {"", false, false},
      {"_", false, false},           {"func", false, false},
      {"type", false, false},        {"2fa", false, false},
      {"app-db", false, false},      {"a b", false, false},
      {"a/b", false, false},         {"..", false, false},
      {"X\u200b", false, false},     {std::string_view("mo\0del", 6), false, false},
      {"A\xff", false, false},
  };
  for (const auto& c : cases) {
    // "init" and "main" pass as package names since only keywords and "_" are refused; "_x" is a
    // package name but not exported.
    EXPECT_EQ(isGoPackageName(c.in), c.package_name) << c.in;
    EXPECT_EQ(isExportedGoIdentifier(c.in), c.exported) << c.in;
  }
  EXPECT_TRUE(isGoKeyword("fallthrough"));
  // Keyword matching is case-sensitive, so "Func" is not one.
  EXPECT_FALSE(isGoKeyword("Func"));
  EXPECT_FALSE(isGoKeyword("string"));  // predeclared, not a keyword
}

TEST(GoNamesTest, ImportPaths) {
  const struct {
    std::string_view in;
    bool want;
  } cases[] = {
      {"example/app", true},
      {"example.com/shop/v2", true},
      {"app", true},
      {"gitlab.example.com/a-b_c~d+e@f", true},
      {"\u00e9xample/\u540d", true},
      {"", false},
      {"example app", false},
      {"example\u00a0app", false},
      {"example\u3000app", false},
      {"example\"app", false},
      {"example'app", false},
      {"example`app", false},
      {"example\\app", false},
      {"example\napp", false},
      {"example\x7f", false},
      {"example\u0085", false},  // C1 control
      {"example\u200b", false},  // format character
      {"example\xEF\xBB\xBF", false},
      {"example\u202e", false},
      {"example\uFFFD", false},
      {"example\xff", false},
      {std::string_view("example\0app", 11), false},
      {"a:b", false},
      {"a;b", false},
      {"a{b}", false},
      {"/example", false},
      {"example/", false},
      {"example//app", false},
      {"./app", false},
      {"example/../app", false},
  };
  // Cases cover each rule: empty elements from leading, trailing or doubled slashes, "." and "..",
  // excluded ASCII punctuation, white space, controls, format characters, U+FFFD and ill-formed
  // bytes.
  for (const auto& c : cases) EXPECT_EQ(isGoImportPath(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tabulon
