#include "schema/time_zone.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tabulon {
namespace {

constexpr std::string_view kZoneDirectory = "/usr/share/zoneinfo/";

// Closes a file descriptor on every path.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

bool startsWithTzifMagic(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  FileCloser closer(fd);
  char magic[4];
  std::size_t got = 0;
  while (got < sizeof magic) {
    const ssize_t n = ::read(fd, magic + got, sizeof magic - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a directory, a short file or a read error
    got += static_cast<std::size_t>(n);
  }
  return std::memcmp(magic, "TZif", sizeof magic) == 0;
}

}  // namespace

Result<void> checkTimeZone(std::string_view name) {
  if (name.empty() || name == "UTC" || name == "Local") return {};
  if (name.find("..") != std::string_view::npos || name.front() == '/' || name.front() == '\\') {
    return fail("time: invalid location name");
  }
  // A NUL byte would end the path early and let "Europe/Paris\0junk" pass as
  // Europe/Paris.
  if (name.find('\0') != std::string_view::npos ||
      !startsWithTzifMagic(std::string(kZoneDirectory) + std::string(name))) {
    return fail("unknown time zone " + std::string(name));
  }
  return {};
}

}  // namespace tabulon
