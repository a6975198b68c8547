/*
 * Sends each console line to standard output or standard error in a single writeAll call, stamping
 * log and warning lines with the local time. Also builds the fatalStop report, then ends the
 * process.
 */
#include "run/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "text/log_line.hpp"
#include "write_all.hpp"

namespace tabulon {
namespace {

// Console errors are ignored: there is nowhere left to report them.
void writeOut(int fd, std::string_view text) { static_cast<void>(writeAll(fd, text)); }

// localtime_r fills the caller's struct instead of a shared static buffer, so concurrent lines do
// not overwrite each other's time.
std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

void logLine(std::string_view message) {
  writeOut(STDERR_FILENO, formatLogLine(localNow(), message));
}

void printText(std::string_view text) { writeOut(STDOUT_FILENO, text); }

void printError(std::string_view text) { writeOut(STDERR_FILENO, text); }

void ConsoleWarnings::warn(std::string_view message) {
  writeOut(STDERR_FILENO, formatWarningLine(localNow(), message));
}

void fatalStop(std::string_view message, std::string_view cause, std::source_location where) {
  std::string report = "panic: ";
  report += message;
  report += "\n\n";
  if (!cause.empty()) {
    report += cause;
    report += '\n';
  }
  report += "goroutine 1 [running]:\nmain()\n\t";
  std::string place = formatSourcePlace(where);
  // Drops the last two characters of formatSourcePlace's text.
  place.resize(place.size() - 2);  // the trace line ends at the line number
  report += place + '\n';
  writeOut(STDERR_FILENO, report);
  // _Exit skips atexit handlers and stdio flushing. The report has already gone out through a
  // direct write.
  std::_Exit(2);
}

}  // namespace tabulon
