#include "run/package_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabulon {
namespace {

TEST(PackageFilesTest, FindsTheOtherFileOfAStructAndForgetsARewrittenFile) {
  PackageFiles files;
  EXPECT_EQ(files.tableDeclaring("AB", 1), std::nullopt);
  files.add(1, "AB", "a_b");
  EXPECT_EQ(files.tableDeclaring("AB", 2), "a_b");
  EXPECT_EQ(files.tableDeclaring("AB", 1), std::nullopt);  // its own file
  EXPECT_EQ(files.tableDeclaring("A", 2), std::nullopt);

  // File 1 written again with another struct declares only that one.
  files.add(1, "AbModel", "ab_model");
  EXPECT_EQ(files.tableDeclaring("AB", 2), std::nullopt);
  EXPECT_EQ(files.tableDeclaring("AbModel", 2), "ab_model");
  // And the same struct written by a later file is found once more.
  files.add(3, "AB", "A_B");
  EXPECT_EQ(files.tableDeclaring("AB", 2), "A_B");
}

TEST(PackageFilesTest, KeepsEveryFileOfALargePackage) {
  PackageFiles files;
  // Many chunks and index growths, and one name longer than a chunk.
  const std::string huge(100000, 'h');
  constexpr int kFiles = 50000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string n = std::to_string(i);
    files.add(static_cast<std::uint64_t>(i) * 7919, "S" + n, i == 777 ? huge : "t" + n);
  }
  for (int i = 0; i < kFiles; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(files.tableDeclaring("S" + n, 1), i == 777 ? huge : "t" + n) << i;
  }
  EXPECT_EQ(files.tableDeclaring("S" + std::to_string(kFiles), 1), std::nullopt);
  EXPECT_FALSE(files.full());
}

}  // namespace
}  // namespace tabulon
