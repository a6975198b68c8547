/*
 * Opens only regular files, checking the path with lstat before the open and the descriptor with
 * fstat after it, and reads a bounded head of such a file.
 */
#include "output/regular_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "output/path_error.hpp"

namespace tabulon {
namespace {

// The failure for what lies at `path` when it is no regular file.
Error notRegular(const std::string& path, mode_t mode) {
  // A link is reported as ELOOP, the same error the O_NOFOLLOW open gives when a link is swapped
  // in after lstat.
  if (S_ISLNK(mode)) return pathError("open", path, ELOOP);
  if (S_ISDIR(mode)) return pathError("open", path, EISDIR);
  return notRegularFileError("open", path);
}

}  // namespace

Result<std::optional<OpenFile>> openRegularFile(const std::string& path, int flags) {
  if (path.find('\0') != std::string::npos) return std::unexpected(nulInPathError("open", path));
  struct stat before;
  if (::lstat(path.c_str(), &before) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return std::unexpected(pathError("open", path, errno));
  }
  // A FIFO would block the open or the read, and a device is no file; they
  // are refused before being opened.
  if (!S_ISREG(before.st_mode)) return std::unexpected(notRegular(path, before.st_mode));

  OpenFile file;
  do {
    file.fd = UniqueFd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  } while (!file.fd && errno == EINTR);
  if (!file.fd) {
    // The file vanished between lstat and open; that counts as nothing having been there.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return std::unexpected(pathError("open", path, errno));
  }
  if (::fstat(file.fd.get(), &file.status) != 0) {
    return std::unexpected(pathError("open", path, errno));
  }
  // Catches a non-regular file swapped in after lstat; O_NONBLOCK kept an open of a FIFO from
  // waiting before this check.
  if (!S_ISREG(file.status.st_mode)) return std::unexpected(notRegular(path, file.status.st_mode));
  return file;
}

Result<std::optional<std::string>> readFileHead(const std::string& path, std::size_t limit) {
  auto file = openRegularFile(path, O_RDONLY);
  if (!file) return std::unexpected(file.error());
  if (!*file) return std::nullopt;
  std::string data;
  char buf[1 << 16];
  // With limit 0 the loop is skipped and an empty string returns, though the file was still opened
  // and checked; with limit 4 on a 10-byte file, one read of 4 bytes fills it.
  while (data.size() < limit) {
    const std::size_t want = std::min(sizeof buf, limit - data.size());
    const ssize_t n = ::read((*file)->fd.get(), buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(pathError("read", path, errno));
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(data));
}

}  // namespace tabulon
