// Writing a file's complete content in one go.
#ifndef TABULON_OUTPUT_WHOLE_FILE_HPP_
#define TABULON_OUTPUT_WHOLE_FILE_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// Writes `bytes` to `path`: opens it read-write, creating it with mode 0666
// (less the umask) or truncating it. A symbolic link as the last component
// of `path` is never followed, so the write cannot reach a file elsewhere
// (links among the directories on the way are followed). Fails with
//  - nulInPathError("open", path) when `path` holds a NUL byte;
//  - pathError("open", path, errno) when it cannot be opened, e.g.
//    "open out/model/x.go: too many levels of symbolic links" for a link;
//    nothing is created or changed then;
//  - pathError("write", path, errno) when a write fails; the bytes written
//    before stay in the file, which is closed before returning;
//  - pathError("close", path, errno) when closing reports a lost write.
[[nodiscard]] Result<void> writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_WHOLE_FILE_HPP_
