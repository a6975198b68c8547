// Writing a whole buffer to a file descriptor.
#ifndef TABULON_WRITE_ALL_HPP_
#define TABULON_WRITE_ALL_HPP_

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace tabulon {

// Writes all of `bytes` to `fd`, retrying after interruptions and short
// writes; returns 0, or the errno of the failure (EIO for a write that took
// nothing, which for a regular file means it cannot grow).
[[nodiscard]] inline int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

}  // namespace tabulon

#endif  // TABULON_WRITE_ALL_HPP_
