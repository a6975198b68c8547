// The formats of the lines the tool writes to standard error, kept in one
// place so that every layer that reports something uses the same text.
#ifndef TABULON_TEXT_LOG_LINE_HPP_
#define TABULON_TEXT_LOG_LINE_HPP_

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

// A warning of the connection layer: "[mysql] " followed by the log line.
std::string formatWarningLine(const std::tm& local, std::string_view message);

// "file:line: " naming the place in the source that reports something; only
// the file's base name is shown.
std::string formatSourcePlace(const std::source_location& where);

}  // namespace tabulon

#endif  // TABULON_TEXT_LOG_LINE_HPP_
