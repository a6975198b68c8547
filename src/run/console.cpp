#include "run/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tabulon {
namespace {

// Writes all of `text` to `fd`, retrying after interruptions and short
// writes. Console errors are ignored: there is nowhere left to report them.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string_view baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string formatTimestamp(const std::tm& t) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string formatLogLine(const std::tm& local, std::string_view message) {
  std::string line = formatTimestamp(local);
  line += message;
  if (line.back() != '\n') line += '\n';
  return line;
}

void logLine(std::string_view message) {
  writeAll(STDERR_FILENO, formatLogLine(localNow(), message));
}

void printText(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void logWarning(std::string_view message) {
  writeAll(STDERR_FILENO, "[mysql] " + formatLogLine(localNow(), message));
}

void logWarningAt(std::string_view message, std::source_location where) {
  std::string text(baseName(where.file_name()));
  text += ':' + std::to_string(where.line()) + ": ";
  text += message;
  logWarning(text);
}

void fatalStop(std::string_view message, std::source_location where) {
  std::string report = "panic: ";
  report += message;
  report += "\n\ngoroutine 1 [running]:\nmain()\n\t";
  report += baseName(where.file_name());
  report += ':' + std::to_string(where.line()) + '\n';
  writeAll(STDERR_FILENO, report);
  std::_Exit(2);
}

}  // namespace tabulon
