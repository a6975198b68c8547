// The generated Go file of one table.
#ifndef TABULON_OUTPUT_MODEL_FILE_HPP_
#define TABULON_OUTPUT_MODEL_FILE_HPP_

#include <string>

#include "error.hpp"
#include "model/template_data.hpp"

namespace tabulon {

// The complete text of the model file for `data`: package clause, imports,
// the model struct with one tagged field per column, the configuration
// struct and the two functions, every line ending in one line feed.
// Names are inserted as they are; callers run checkModelSafety first. Two
// things keep the file's structure whatever the metadata holds: each line
// break of a comment ("\n" or "\r\n") continues the comment on a new "// "
// line, and a double quote or backslash in a tag value is escaped so that
// reflect.StructTag.Get returns the value unchanged.
std::string renderModelFile(const ModelTemplateData& data);

// Writes renderModelFile(data) to `path`: opens it read-write, creating it
// with mode 0666 (less the umask) or truncating it. Fails with
//  - pathError("open", path, errno) when it cannot be opened; nothing is
//    created or changed then;
//  - pathError("write", path, errno) when a write fails; the bytes written
//    before stay in the file, which is closed before returning;
//  - pathError("close", path, errno) when closing reports a lost write.
[[nodiscard]] Result<void> writeModelFile(const std::string& path, const ModelTemplateData& data);

}  // namespace tabulon

#endif  // TABULON_OUTPUT_MODEL_FILE_HPP_
