/*
 * Formats standard-error text: formatLogLine puts formatTimestamp's stamp before the message,
 * formatWarningLine tags that line, and formatSourcePlace builds a "file:line: " prefix.
 */
#include "text/log_line.hpp"

#include <cstdio>

namespace tabulon {

std::string formatTimestamp(const std::tm& t) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // n counts the characters written without the terminating NUL, so the NUL stays out of the
  // string.
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string formatLogLine(const std::tm& local, std::string_view message) {
  std::string line = formatTimestamp(local);
  line += message;
  // The stamp makes line non-empty, so back() always has a character; an empty message still gets
  // its line feed.
  if (line.back() != '\n') line += '\n';
  return line;
}

std::string formatWarningLine(const std::tm& local, std::string_view message) {
  return "[mysql] " + formatLogLine(local, message);
}

std::string formatSourcePlace(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::string place(file);
  place += ':' + std::to_string(where.line()) + ": ";
  return place;
}

}  // namespace tabulon
