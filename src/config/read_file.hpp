// Reading a whole file of bounded size into memory.
#ifndef TABULON_CONFIG_READ_FILE_HPP_
#define TABULON_CONFIG_READ_FILE_HPP_

#include <cstddef>
#include <string>

#include "error.hpp"

namespace tabulon {

// The whole content of the regular file at `path`, opened as
// openRegularFile opens it (no link followed, never blocking, regular files
// only), reading at most `max_bytes` + 1 bytes. Fails with its errors, with
// pathError("open", path, ENOENT) when nothing is there ("open x.json: no
// such file or directory"), and with pathError("read", path, EFBIG) ("read
// x.json: file too large") when the file holds more than `max_bytes`.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path, std::size_t max_bytes);

}  // namespace tabulon

#endif  // TABULON_CONFIG_READ_FILE_HPP_
