// Errors of file system calls, worded as "op path: message".
#ifndef TABULON_OUTPUT_PATH_ERROR_HPP_
#define TABULON_OUTPUT_PATH_ERROR_HPP_

#include <string_view>

#include "error.hpp"

namespace tabulon {

// "op path: message", the message being the system's text for `errnum` with
// its first letter lower-cased: pathError("open", "out/model/x.go", EACCES)
// gives "open out/model/x.go: permission denied".
Error pathError(std::string_view op, std::string_view path, int errnum);

// The system would read `path` only up to its first NUL byte, so a path that
// holds one is never handed to it: "op "path": path holds a NUL byte", with
// the path quoted, e.g. open "out\x00x/m.go": path holds a NUL byte.
Error nulInPathError(std::string_view op, std::string_view path);

// "op path: not a regular file", for a FIFO, device or socket where a file
// is read or replaced.
Error notRegularFileError(std::string_view op, std::string_view path);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_PATH_ERROR_HPP_
