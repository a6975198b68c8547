/*
 * Reads a file whole with open(2) and read(2) in 64 KiB chunks, words any failure with pathError
 * and hands its errno back through the optional out-parameter.
 */
#include "run/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "output/path_error.hpp"
#include "unique_fd.hpp"

namespace tabulon {

Result<std::string> readWholeFile(const char* path, int* errnum) {
  const auto failed = [&](const char* op) {
    const int e = errno;
    if (errnum) *errnum = e;
    return std::unexpected(pathError(op, path, e));
  };
  if (errnum) *errnum = 0;
  const UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
  if (!file) return failed("open");
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buf, sizeof buf);
    // A read cut short by a signal is retried, not reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("read");  // also a directory: EISDIR
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

}  // namespace tabulon
