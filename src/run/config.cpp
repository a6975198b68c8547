#include "run/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "unique_fd.hpp"

namespace tabulon {
namespace {

// Reads the whole file; nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const char* path) {
  const UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;  // also a directory: EISDIR
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace

Result<Config> loadConfig(const char* path) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return fail("read config file error");
  auto config = decodeConfig(*bytes);
  if (!config) return fail("unmarshal config file error");
  return config;
}

}  // namespace tabulon
