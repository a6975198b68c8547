/*
 * Compares generated text with golden files in the source tree, or rewrites those files when
 * updating is switched on.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

// Only the exact value "1" switches updating on; "true", "0" or an empty value compare instead.
bool updatingGolden() {
  const char* value = std::getenv("TABULON_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

std::string goldenPath(const std::string& style, const std::string& name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/golden/" + style + "/" + name;
}

void expectGolden(const std::string& path, const std::string& text) {
  if (updatingGolden()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    ASSERT_FALSE(ec) << path << ": " << ec.message();
    writeFile(path, text);
    return;
  }
  // A missing file fails fatally, so readFile is never reached for it.
  ASSERT_TRUE(std::filesystem::is_regular_file(path))
      << path << " is missing; TABULON_UPDATE_GOLDEN=1 writes it";
  EXPECT_EQ(readFile(path), text) << path << " differs; TABULON_UPDATE_GOLDEN=1 rewrites it";
}

}  // namespace tabulon::testing
