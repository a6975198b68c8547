#include "output/whole_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "output/path_error.hpp"
#include "output/regular_file.hpp"
#include "output/temporary_files.hpp"
#include "unique_fd.hpp"
#include "write_all.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kTemporaryPrefix = ".tabulon-";
constexpr std::string_view kTemporarySuffix = ".tmp";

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
// it was renamed into place. While it exists its name is registered with
// the interruption handler (temporary_files.hpp), which removes it when a
// signal ends the process.
class TemporaryFile {
 public:
  // Creates the file with mode `mode` (less the umask); returns std::nullopt
  // and sets `error` to errno when it cannot. The name starts with a dot
  // and does not end in ".go", so that the Go tools pass over a file left by
  // a process that was killed.
  static std::optional<TemporaryFile> create(const std::string& path, mode_t mode, int& error) {
    const std::string dir = directoryOf(path);
    for (int attempt = 0;; ++attempt) {
      TemporaryFile temp;
      temp.name_ =
          dir + std::string(kTemporaryPrefix) + randomSuffix() + std::string(kTemporarySuffix);
      // Registered before it exists, so that no signal finds it unregistered.
      // The name is random and unguessable, so one that exists already (and
      // would be someone else's) is all but impossible; it is unregistered at
      // once then.
      temp.registered_ = InterruptCleanup(temp.name_);
      temp.fd_ = UniqueFd(
          ::open(temp.name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (temp.fd_) return temp;
      error = errno;
      temp.registered_ = InterruptCleanup();
      temp.name_.clear();  // nothing to remove
      if (error == EINTR || (error == EEXIST && attempt < 100)) continue;
      return std::nullopt;
    }
  }

  TemporaryFile(TemporaryFile&& other) noexcept
      : registered_(std::move(other.registered_)),
        fd_(std::move(other.fd_)),
        name_(std::exchange(other.name_, {})) {}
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
    registered_ = InterruptCleanup();
    return 0;
  }

 private:
  TemporaryFile() = default;
  InterruptCleanup registered_;  // first in, last out: outlives the file
  UniqueFd fd_;
  std::string name_;
};

// How a replacement ended: done (or failed for good), or to be written in
// place instead.
struct Replaced {
  Result<void> result;
  bool in_place_instead = false;
};

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`. `old` is what was at `path`, if anything: its permission bits,
// owner and group go to the new file. Asks for a write in place when the
// directory does not let us create the file, or the old owner and group
// cannot be given to it.
Replaced replaceByRename(const std::string& path, std::string_view bytes, const struct stat* old) {
  int error = 0;
  auto temp = TemporaryFile::create(path, 0666, error);
  if (!temp) {
    const bool denied = error == EACCES || error == EPERM;
    return {std::unexpected(pathError("open", path, error)), old != nullptr && denied};
  }
  if (old != nullptr) {
    struct stat made;
    if (::fstat(temp->fd(), &made) != 0) return {std::unexpected(pathError("open", path, errno))};
    // Root, or a member of the old group, can give the file back its owner
    // and group; anyone else would make it theirs, which a rewrite in place
    // does not.
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(temp->fd(), old->st_uid, old->st_gid) != 0) {
      return {{}, true};
    }
    // fchmod is not subject to the umask, so the old bits come back
    // exactly; after fchown, which may clear some.
    if (::fchmod(temp->fd(), old->st_mode & 0777) != 0) {
      return {std::unexpected(pathError("open", path, errno))};
    }
  }
  const int write_errno = writeAll(temp->fd(), bytes);
  // An interrupted close has lost nothing; any other failure may have lost
  // written data (a full disk on a network file system), so it fails the file.
  const int close_errno = temp->close();
  if (write_errno != 0) return {std::unexpected(pathError("write", path, write_errno))};
  if (close_errno != 0 && close_errno != EINTR) {
    return {std::unexpected(pathError("close", path, close_errno))};
  }
  if (const int e = temp->renameTo(path); e != 0) {
    return {std::unexpected(pathError("rename", path, e))};
  }
  return {};
}

// The failure of a write in place: `errnum`'s message, and whether the old
// content could be put back.
Error inPlaceFailure(const std::string& path, int errnum, bool restored) {
  Error e = pathError("write", path, errnum);
  if (!restored) e.message += " (the file is left partly written)";
  return e;
}

// Writes `data` over the start of `fd` and cuts the file to its length;
// returns 0 or the errno of the failure.
int overwrite(int fd, std::string_view data) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int e = writeAll(fd, data); e != 0) return e;
  if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return errno;
  return 0;
}

// Rewrites the existing file at `path` through its own inode, so that its
// other names, owner and group stay as they are. What can be checked before
// the first byte is written is checked then (the file-size limit, space for
// the new length); a write that fails after all puts the old bytes back.
Result<void> rewriteInPlace(const std::string& path, std::string_view bytes) {
  auto file = openRegularFile(path, O_RDWR);
  if (!file) return std::unexpected(file.error());
  if (!*file) return std::unexpected(pathError("open", path, ENOENT));
  const int fd = (*file)->fd.get();
  // The open did not wait for anything, but the writes below must.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes.size() > limit.rlim_cur) {
    return std::unexpected(pathError("write", path, EFBIG));
  }
  const auto new_size = static_cast<off_t>(bytes.size());
  if (new_size > (*file)->status.st_size) {
    // Reserves the blocks without changing the length, so that a full disk
    // fails here; file systems that cannot reserve are written anyway.
    const int e = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size);
    if (e != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR) {
      return std::unexpected(pathError("write", path, errno));
    }
  }

  std::string old;
  old.resize(static_cast<std::size_t>((*file)->status.st_size));
  for (std::size_t got = 0; got < old.size();) {
    const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(pathError("read", path, errno));
    if (n == 0) {
      old.resize(got);
      break;
    }
    got += static_cast<std::size_t>(n);
  }

  if (const int e = overwrite(fd, bytes); e != 0) {
    return std::unexpected(inPlaceFailure(path, e, overwrite(fd, old) == 0));
  }
  const int close_errno = (*file)->fd.close();
  if (close_errno != 0 && close_errno != EINTR) {
    return std::unexpected(pathError("close", path, close_errno));
  }
  return {};
}

}  // namespace

Result<void> writeWholeFile(const std::string& path, std::string_view bytes) {
  // The file being replaced must be one the user could write in place:
  // opening it for writing (without truncating) asks the system, and also
  // refuses a link or anything but a regular file.
  auto existing = openRegularFile(path, O_WRONLY);
  if (!existing) return std::unexpected(existing.error());
  if (!*existing) return replaceByRename(path, bytes, nullptr).result;
  const struct stat old = (*existing)->status;
  existing->reset();
  // A rename would give the other names of a hard-linked file the old
  // content.
  if (old.st_nlink > 1) return rewriteInPlace(path, bytes);
  Replaced replaced = replaceByRename(path, bytes, &old);
  if (replaced.in_place_instead) return rewriteInPlace(path, bytes);
  return std::move(replaced.result);
}

bool isTemporaryFileName(std::string_view name) {
  return name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() &&
         name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix);
}

Result<void> removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(pathError("remove", path, errno));
  return {};
}

}  // namespace tabulon
