// Creating a directory path.
#ifndef TABULON_OUTPUT_DIRECTORIES_HPP_
#define TABULON_OUTPUT_DIRECTORIES_HPP_

#include <sys/types.h>

#include <string>

#include "error.hpp"

namespace tabulon {

// Creates `path` and every missing parent directory with permission bits
// `mode` (less the umask), like `mkdir -p`. A directory that already exists
// is fine. Fails with pathError("mkdir", p, errno) for the first path `p`
// that cannot be created, e.g. "mkdir out/model: not a directory" when "out"
// is a regular file or "out/model" itself is one. Directories created before
// a failure stay. A `path` that holds a NUL byte fails with
// nulInPathError("mkdir", path) before anything is created.
[[nodiscard]] Result<void> createDirectories(const std::string& path, mode_t mode);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_DIRECTORIES_HPP_
