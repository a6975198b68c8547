// The Go text of one table's model file.
#ifndef TABULON_MODEL_MODEL_TEXT_HPP_
#define TABULON_MODEL_MODEL_TEXT_HPP_

#include <string>
#include <vector>

#include "model/template_data.hpp"

namespace tabulon {

// The complete text of the model file for `data`: package clause, imports,
// the model struct with one tagged field per column, the configuration
// struct and the two functions, every line ending in one line feed.
// Names are inserted as they are; callers run checkModelSafety first. Three
// things keep the file's structure whatever the metadata holds: each line
// break of a comment ("\n" or "\r\n") continues the comment on a new "// "
// line; a double quote or backslash in a tag value is escaped so that
// reflect.StructTag.Get returns the value unchanged; and what Go cannot read
// in a comment (a NUL byte, a byte-order mark, malformed UTF-8) is written
// as U+FFFD, as is the "+" of a comment line that starts with the word
// "+build", which go vet would take for a misplaced build constraint.
std::string renderModelFile(const ModelTemplateData& data);

// The names the model file for `data` declares in its package: the struct,
// its configuration struct and the two functions (StructName,
// StructName + "Config", "Get" + StructName + "Config", "New" + StructName +
// "Model").
std::vector<std::string> packageLevelNames(const ModelTemplateData& data);

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_TEXT_HPP_
