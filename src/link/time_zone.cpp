#include "link/time_zone.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/link_messages.hpp"
#include "unique_fd.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kZoneDirectory = "/usr/share/zoneinfo/";

bool startsWithTzifMagic(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return false;
  char magic[4];
  std::size_t got = 0;
  while (got < sizeof magic) {
    const ssize_t n = ::read(file.get(), magic + got, sizeof magic - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a directory, a short file or a read error
    got += static_cast<std::size_t>(n);
  }
  return std::memcmp(magic, "TZif", sizeof magic) == 0;
}

}  // namespace

Result<void> checkTimeZone(std::string_view name, std::string_view shown) {
  if (name.empty() || name == "UTC" || name == "Local") return {};
  if (name.find("..") != std::string_view::npos || name.front() == '/' || name.front() == '\\') {
    return fail(std::string(link_messages::kInvalidLocation));
  }
  // A NUL byte would end the path early and let "Europe/Paris\0junk" pass as
  // Europe/Paris.
  if (name.find('\0') != std::string_view::npos ||
      !startsWithTzifMagic(std::string(kZoneDirectory) + std::string(name))) {
    return fail(std::string(link_messages::kUnknownZone) + std::string(shown));
  }
  return {};
}

}  // namespace tabulon
