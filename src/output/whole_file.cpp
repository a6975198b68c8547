#include "output/whole_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "output/path_error.hpp"
#include "unique_fd.hpp"

namespace tabulon {
namespace {

// Writes all of `bytes`, retrying after interruptions and short writes;
// returns 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of nothing to a regular file means it cannot grow.
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

}  // namespace

Result<void> writeWholeFile(const std::string& path, std::string_view bytes) {
  if (path.find('\0') != std::string::npos) return std::unexpected(nulInPathError("open", path));
  UniqueFd file;
  do {
    // A model path inside a checked-out repository may be a link to any of
    // the user's files; O_NOFOLLOW makes opening it fail with ELOOP.
    file =
        UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  } while (!file && errno == EINTR);
  if (!file) return std::unexpected(pathError("open", path, errno));

  const int write_errno = writeAll(file.get(), bytes);
  // An interrupted close has lost nothing; any other failure may have lost
  // written data (a full disk on a network file system), so it fails the file.
  const int close_errno = file.close();
  if (write_errno != 0) return std::unexpected(pathError("write", path, write_errno));
  if (close_errno != 0 && close_errno != EINTR) {
    return std::unexpected(pathError("close", path, close_errno));
  }
  return {};
}

}  // namespace tabulon
