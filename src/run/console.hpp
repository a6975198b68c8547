// Every line the tool writes to the console goes through here, so that the
// formats live in one place and each line leaves in a single write.
#ifndef TABULON_RUN_CONSOLE_HPP_
#define TABULON_RUN_CONSOLE_HPP_

#include <ctime>
#include <source_location>
#include <string>
#include <string_view>

namespace tabulon {

// "YYYY/MM/DD HH:MM:SS " for the given local time.
std::string formatTimestamp(const std::tm& local);

// A log line: time stamp, message, and a line feed unless the message
// already ends with one.
std::string formatLogLine(const std::tm& local, std::string_view message);

// Writes a log line with the current local time to standard error.
void logLine(std::string_view message);

// Writes `text` unchanged to standard output.
void printText(std::string_view text);

// A warning of the connection layer: "[mysql] ", the time stamp, the message.
void logWarning(std::string_view message);

// The same, with "file:line: " of the reporting code before the message.
void logWarningAt(std::string_view message,
                  std::source_location where = std::source_location::current());

// Writes the fatal-stop report for `message` to standard error and ends the
// process with exit status 2.
[[noreturn]] void fatalStop(std::string_view message,
                            std::source_location where = std::source_location::current());

}  // namespace tabulon

#endif  // TABULON_RUN_CONSOLE_HPP_
