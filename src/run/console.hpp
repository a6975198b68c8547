// Every line the tool writes to the console goes through here, so that each
// line leaves in a single write. The line formats live in text/log_line.
#ifndef TABULON_RUN_CONSOLE_HPP_
#define TABULON_RUN_CONSOLE_HPP_

#include <source_location>
#include <string_view>

#include "mysql/warning_sink.hpp"

namespace tabulon {

// Writes a log line with the current local time to standard error.
void logLine(std::string_view message);

// Writes `text` unchanged to standard output.
void printText(std::string_view text);

// Writes `text` unchanged to standard error.
void printError(std::string_view text);

// Writes the connection layer's warnings to standard error as
// "[mysql] " lines with the current local time.
class ConsoleWarnings final : public WarningSink {
 public:
  void warn(std::string_view message) override;
};

// Writes the fatal-stop report for `message` to standard error and ends the
// process with exit status 2: "panic: <message>", an empty line, then the
// trace: `cause` on a line of its own when it is not empty, the routine and
// the place of the stop.
[[noreturn]] void fatalStop(std::string_view message, std::string_view cause = {},
                            std::source_location where = std::source_location::current());

}  // namespace tabulon

#endif  // TABULON_RUN_CONSOLE_HPP_
