/*
 * Reads a whole regular file into memory up to a byte cap. It refuses a NUL in the path,
 * directories and other non-regular files, and reports every failure as a path error naming the
 * operation.
 */
#include "config/read_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "output/path_error.hpp"
#include "unique_fd.hpp"

namespace tabulon {
namespace {

// The failure for what lies at `path` when it is no regular file.
Error notRegular(const std::string& path, mode_t mode) {
  if (S_ISDIR(mode)) return pathError("open", path, EISDIR);
  return notRegularFileError("open", path);
}

}  // namespace

Result<std::string> readWholeFile(const std::string& path, std::size_t max_bytes) {
  if (path.find('\0') != std::string::npos) return std::unexpected(nulInPathError("open", path));
  struct stat before;
  if (::stat(path.c_str(), &before) != 0) {
    // ENOTDIR is mapped to ENOENT, so a path running through a non-directory reads as missing.
    const int err = errno == ENOTDIR ? ENOENT : errno;
    return std::unexpected(pathError("open", path, err));
  }
  if (!S_ISREG(before.st_mode)) return std::unexpected(notRegular(path, before.st_mode));

  UniqueFd fd;
  do {
    // O_NONBLOCK keeps the open from waiting if a FIFO has replaced the file since stat. The fstat
    // below then rejects it.
    fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  if (!fd) {
    const int err = errno == ENOTDIR ? ENOENT : errno;
    return std::unexpected(pathError("open", path, err));
  }
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(pathError("open", path, errno));
  if (!S_ISREG(opened.st_mode)) return std::unexpected(notRegular(path, opened.st_mode));

  // The loop reads at most one byte past the cap to detect oversize without reading everything.
  // With max_bytes 10, an 11-byte file fails with EFBIG.
  const std::size_t limit = max_bytes + 1;
  std::string data;
  char buf[1 << 16];
  while (data.size() < limit) {
    const std::size_t want = std::min(sizeof buf, limit - data.size());
    const ssize_t n = ::read(fd.get(), buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(pathError("read", path, errno));
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (data.size() > max_bytes) return std::unexpected(pathError("read", path, EFBIG));
  return data;
}

}  // namespace tabulon
