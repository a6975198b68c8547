// Reading a whole file into memory.
#ifndef TABULON_RUN_READ_FILE_HPP_
#define TABULON_RUN_READ_FILE_HPP_

#include <string>

#include "error.hpp"

namespace tabulon {

// The whole content of the file at `path`. Fails with
// pathError("open" or "read", path, errno) ("open x.json: no such file or
// directory"); a directory fails on reading. When `errnum` is given it
// receives the errno of the failure, 0 on success.
[[nodiscard]] Result<std::string> readWholeFile(const char* path, int* errnum = nullptr);

}  // namespace tabulon

#endif  // TABULON_RUN_READ_FILE_HPP_
