#include "output/directories.hpp"

#include <errno.h>
#include <sys/stat.h>

#include "output/path_error.hpp"

namespace tabulon {
namespace {

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir on one path; an existing directory (or a symbolic link to one) counts
// as success.
Result<void> makeOne(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0) return {};
  const int err = errno;
  if (err == EEXIST) {
    if (isDirectory(path)) return {};
    return std::unexpected(pathError("mkdir", path, ENOTDIR));
  }
  return std::unexpected(pathError("mkdir", path, err));
}

}  // namespace

Result<void> createDirectories(const std::string& path, mode_t mode) {
  if (path.find('\0') != std::string::npos) return std::unexpected(nulInPathError("mkdir", path));
  // Every table of an entry lands in the same directory, so the common case
  // is one stat call.
  if (isDirectory(path)) return {};

  // Create each prefix that ends before a "/", then the path itself. A
  // prefix that exists as a non-directory is passed over: the next mkdir
  // below it then fails with "not a directory", naming the path asked for.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) == 0) continue;
    const int err = errno;
    if (err == EEXIST) continue;
    return std::unexpected(pathError("mkdir", prefix, err));
  }
  return makeOne(path, mode);
}

}  // namespace tabulon
