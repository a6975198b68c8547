// A warning sink that keeps what the connection layer reports, for tests
// that open connections in-process.
#ifndef TABULON_TESTS_SUPPORT_RECORDED_WARNINGS_HPP_
#define TABULON_TESTS_SUPPORT_RECORDED_WARNINGS_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "mysql/warning_sink.hpp"

namespace tabulon::testing {

class RecordedWarnings final : public WarningSink {
 public:
  void warn(std::string_view message) override { lines.emplace_back(message); }
  // The lines as the console shows them, without the time stamps:
  // "[mysql] " and the message, each ending in a line feed.
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += "[mysql] " + line + "\n";
    return all;
  }
  std::vector<std::string> lines;
};

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_RECORDED_WARNINGS_HPP_
