#include "output/whole_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "output/path_error.hpp"
#include "output/regular_file.hpp"
#include "unique_fd.hpp"
#include "write_all.hpp"

namespace tabulon {
namespace {

// The directory part of `path` with its trailing "/", or "" for a path
// without one.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Twelve letters and digits from the system's random source, so that
// temporary names are not guessable in a shared directory.
std::string randomSuffix() {
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[12] = {};
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n < 0 && errno != EINTR) break;
  }
  std::string suffix;
  for (unsigned char r : random) suffix += kAlphabet[r % kAlphabet.size()];
  return suffix;
}

// A temporary file created beside `path`; it is removed when dropped unless
// it was renamed into place.
class TemporaryFile {
 public:
  // Creates the file with mode `mode` (less the umask). The name starts with
  // a dot and does not end in ".go", so that the Go tools pass over a file
  // left by a process that was killed.
  static Result<TemporaryFile> create(const std::string& path, mode_t mode) {
    const std::string dir = directoryOf(path);
    for (int attempt = 0;; ++attempt) {
      TemporaryFile temp;
      temp.name_ = dir + ".tabulon-" + randomSuffix() + ".tmp";
      temp.fd_ = UniqueFd(
          ::open(temp.name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (temp.fd_) return temp;
      if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
      temp.name_.clear();  // nothing to remove
      return std::unexpected(pathError("open", path, errno));
    }
  }

  TemporaryFile(TemporaryFile&& other) noexcept
      : fd_(std::move(other.fd_)), name_(std::exchange(other.name_, {})) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return fd_.get(); }
  // Closes the descriptor; returns 0 or the errno of a failed close.
  int close() { return fd_.close(); }
  // Renames the file to `path`; returns 0 or the errno of the failure.
  int renameTo(const std::string& path) {
    if (::rename(name_.c_str(), path.c_str()) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  TemporaryFile() = default;
  UniqueFd fd_;
  std::string name_;
};

}  // namespace

Result<void> writeWholeFile(const std::string& path, std::string_view bytes) {
  // The file being replaced must be one the user could write in place:
  // opening it for writing (without truncating) asks the system, and also
  // refuses a link or anything but a regular file.
  auto existing = openRegularFile(path, O_WRONLY);
  if (!existing) return std::unexpected(existing.error());
  std::optional<mode_t> kept_mode;
  if (*existing) kept_mode = (*existing)->status.st_mode & 0777;
  existing->reset();

  auto temp = TemporaryFile::create(path, 0666);
  if (!temp) return std::unexpected(temp.error());
  // fchmod is not subject to the umask, so the old bits come back exactly.
  if (kept_mode && ::fchmod(temp->fd(), *kept_mode) != 0) {
    return std::unexpected(pathError("open", path, errno));
  }
  const int write_errno = writeAll(temp->fd(), bytes);
  // An interrupted close has lost nothing; any other failure may have lost
  // written data (a full disk on a network file system), so it fails the file.
  const int close_errno = temp->close();
  if (write_errno != 0) return std::unexpected(pathError("write", path, write_errno));
  if (close_errno != 0 && close_errno != EINTR) {
    return std::unexpected(pathError("close", path, close_errno));
  }
  if (const int e = temp->renameTo(path); e != 0) {
    return std::unexpected(pathError("rename", path, e));
  }
  return {};
}

}  // namespace tabulon
