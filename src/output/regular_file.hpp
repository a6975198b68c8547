// Opening a file that must be a regular file: the one way the run, check
// mode and the configuration open what they read or replace.
#ifndef TABULON_OUTPUT_REGULAR_FILE_HPP_
#define TABULON_OUTPUT_REGULAR_FILE_HPP_

#include <sys/stat.h>

#include <optional>
#include <string>

#include "error.hpp"
#include "unique_fd.hpp"

namespace tabulon {

// An open regular file and what fstat said about it.
struct OpenFile {
  UniqueFd fd;
  struct stat status;
};

// Opens the regular file at `path` with `flags` (O_RDONLY or O_WRONLY; never
// O_CREAT or O_TRUNC). A symbolic link as the last component is never
// followed (links among the directories on the way are), opening never
// blocks, and nothing but a regular file is opened at all: the path is
// looked at with lstat first, and the open descriptor is checked again, so
// that a file swapped in between is caught. Returns std::nullopt when nothing
// is at `path` (ENOENT, or ENOTDIR for a parent that is no directory).
// Fails with
//  - nulInPathError("open", path) when `path` holds a NUL byte;
//  - pathError("open", path, ELOOP) for a symbolic link ("too many levels of
//    symbolic links"), pathError("open", path, EISDIR) for a directory;
//  - notRegularFileError("open", path) for a FIFO, device or socket;
//  - pathError("open", path, errno) when lstat or open fails otherwise
//    ("permission denied").
[[nodiscard]] Result<std::optional<OpenFile>> openRegularFile(const std::string& path, int flags);

// At most `limit` bytes from the start of the regular file at `path`, opened
// by openRegularFile; std::nullopt when nothing is there. A read that fails
// gives pathError("read", path, errno).
[[nodiscard]] Result<std::optional<std::string>> readFileHead(const std::string& path,
                                                              std::size_t limit);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_REGULAR_FILE_HPP_
