// Golden files: the expected bytes of a generated file, kept under
// tests/golden/. With the environment variable TABULON_UPDATE_GOLDEN=1 the
// tests rewrite them from what the code produces instead of comparing.
#ifndef TABULON_TESTS_SUPPORT_GOLDEN_HPP_
#define TABULON_TESTS_SUPPORT_GOLDEN_HPP_

#include <string>

namespace tabulon::testing {

// The path of `name` in the golden directory of style `style`.
std::string goldenPath(const std::string& style, const std::string& name);

// Expects, as a failure of the calling test, that the file at `path` holds
// exactly `text`; with TABULON_UPDATE_GOLDEN=1 writes `text` there instead
// (creating its directory).
void expectGolden(const std::string& path, const std::string& text);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_GOLDEN_HPP_
