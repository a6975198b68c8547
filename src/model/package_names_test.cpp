#include "model/package_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabulon {
namespace {

TEST(PackageNamesTest, EachDeclaredNameLeadsBackToItsStruct) {
  // Every struct whose file declares a name is among structsDeclaring's
  // candidates for it, and no empty name is.
  for (const std::string_view s : {"X", "Config", "GetX", "NewXConfig", "Model"}) {
    for (const std::string& name : packageLevelNames(s)) {
      const auto structs = structsDeclaring(name);
      EXPECT_NE(std::find(structs.begin(), structs.end(), s), structs.end()) << s << " " << name;
      EXPECT_EQ(std::find(structs.begin(), structs.end(), ""), structs.end()) << name;
    }
  }
  EXPECT_EQ(packageLevelNames("AB"),
            (std::vector<std::string>{"AB", "ABConfig", "GetABConfig", "NewABModel"}));
  EXPECT_EQ(structsDeclaring("GetXConfig"),
            (std::vector<std::string_view>{"GetXConfig", "GetX", "X"}));
  EXPECT_EQ(structsDeclaring("Config"), (std::vector<std::string_view>{"Config"}));
  EXPECT_EQ(structsDeclaring("NewModel"), (std::vector<std::string_view>{"NewModel"}));
}

}  // namespace
}  // namespace tabulon
