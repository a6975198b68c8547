// Writing a file's complete content in one go.
#ifndef TABULON_OUTPUT_WHOLE_FILE_HPP_
#define TABULON_OUTPUT_WHOLE_FILE_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// Writes `bytes` to `path`: opens it read-write, creating it with mode 0666
// (less the umask) or truncating it. Fails with
//  - pathError("open", path, errno) when it cannot be opened; nothing is
//    created or changed then;
//  - pathError("write", path, errno) when a write fails; the bytes written
//    before stay in the file, which is closed before returning;
//  - pathError("close", path, errno) when closing reports a lost write.
[[nodiscard]] Result<void> writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_WHOLE_FILE_HPP_
