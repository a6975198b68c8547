// Reading a whole file of bounded size into memory.
#ifndef TABULON_CONFIG_READ_FILE_HPP_
#define TABULON_CONFIG_READ_FILE_HPP_

#include <cstddef>
#include <string>

#include "error.hpp"

namespace tabulon {

// The whole content of the regular file at `path`, reading at most
// `max_bytes` + 1 bytes. A symbolic link is followed, and what it leads to
// must be a regular file too: the path is looked at with stat first, so
// that a FIFO (which would block) or a device (which is no file) is refused
// before it is opened; the open never blocks, and the open descriptor is
// checked again, so that a file swapped in between is caught. Fails with
//  - pathError("open", path, ENOENT) when nothing is there, or the link
//    leads nowhere ("open x.json: no such file or directory");
//  - nulInPathError("open", path) when `path` holds a NUL byte;
//  - pathError("open", path, EISDIR) for a directory, notRegularFileError
//    ("open", path) for a FIFO, device or socket;
//  - pathError("open", path, errno) when stat or open fails otherwise
//    ("permission denied", "too many levels of symbolic links" for a loop);
//  - pathError("read", path, EFBIG) ("read x.json: file too large") when the
//    file holds more than `max_bytes`, and pathError("read", path, errno)
//    when a read fails.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path, std::size_t max_bytes);

}  // namespace tabulon

#endif  // TABULON_CONFIG_READ_FILE_HPP_
