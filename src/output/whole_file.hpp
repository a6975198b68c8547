// Writing a file's complete content in one go.
#ifndef TABULON_OUTPUT_WHOLE_FILE_HPP_
#define TABULON_OUTPUT_WHOLE_FILE_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// Replaces the file at `path` with `bytes`. The bytes go to a new temporary
// file in the same directory (".tabulon-XXXXXXXXXXXX.tmp", created
// exclusively, no link followed), which is then renamed over `path`; so a
// failed write leaves the old file as it was and removes the temporary
// file. An existing file keeps its permission bits; a new one gets mode 0666
// less the umask. The existing file must be a regular file that the user may
// write: a symbolic link as the last component of `path` is never followed
// (links among the directories on the way are). Fails with
//  - the errors of openRegularFile (regular_file.hpp) for what is at `path`,
//    e.g. "open out/model/x.go: too many levels of symbolic links",
//    "open out/model/x.go: not a regular file" for a FIFO or a device, or
//    "open out/model/x.go: permission denied";
//  - pathError("open", path, errno) when the temporary file cannot be
//    created (the directory is missing or not writable);
//  - pathError("write", path, errno) when a write fails ("file too large"
//    past the file-size limit, "no space left on device");
//  - pathError("close", path, errno) when closing reports a lost write;
//  - pathError("rename", path, errno) when the rename fails.
[[nodiscard]] Result<void> writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_WHOLE_FILE_HPP_
