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
// file, as does SIGINT, SIGTERM or SIGHUP (temporary_files.hpp). An
// existing file keeps its permission bits, and its owner and group (as
// root, or as a member of its group); a new one gets mode 0666 less the
// umask and belongs to the user.
//
// The existing file is rewritten in place instead, through its own inode,
// where a rename would change more than its content: when it has other hard
// links (they would keep the old content), when the directory does not let
// the user create the temporary file, or when its owner and group cannot be
// given to the new file. The file-size limit and the space for the new
// length are checked before the first byte is written; a write that fails
// after all puts the old bytes back, and the message says so when even that
// fails ("... (the file is left partly written)").
//
// The existing file must be a regular file that the user may write: a
// symbolic link as the last component of `path` is never followed (links
// among the directories on the way are). Fails with
//  - the errors of openRegularFile (regular_file.hpp) for what is at `path`,
//    e.g. "open out/model/x.go: too many levels of symbolic links",
//    "open out/model/x.go: not a regular file" for a FIFO or a device, or
//    "open out/model/x.go: permission denied";
//  - pathError("open", path, errno) when the temporary file cannot be
//    created for a new file (the directory is missing or not writable);
//  - pathError("write", path, errno) when a write fails ("file too large"
//    past the file-size limit, "no space left on device");
//  - pathError("read", path, errno) when the old bytes of a file rewritten
//    in place cannot be read (nothing is written then);
//  - pathError("close", path, errno) when closing reports a lost write;
//  - pathError("rename", path, errno) when the rename fails.
[[nodiscard]] Result<void> writeWholeFile(const std::string& path, std::string_view bytes);

// True for a file name (no directory) that writeWholeFile gives its
// temporary files: ".tabulon-" and at least one character, then ".tmp".
// One found later was left by a process that was killed.
bool isTemporaryFileName(std::string_view name);

// Removes the file at `path` (a link itself, never its target); fails with
// pathError("remove", path, errno).
[[nodiscard]] Result<void> removeFile(const std::string& path);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_WHOLE_FILE_HPP_
