// The Go text of one table's model file.
#ifndef TABULON_MODEL_CLASSIC_TEXT_HPP_
#define TABULON_MODEL_CLASSIC_TEXT_HPP_

#include <cstddef>
#include <string>
#include <string_view>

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

// How much of a file's start isGeneratedModel needs for every model whose
// package, import paths, struct and table names together stay below it.
inline constexpr std::size_t kGeneratedModelHeadBytes = 16384;

// Whether `head`, the start of a file, starts as renderModelFile writes a
// model: the package clause, an import block that holds kGormImportPath
// (whatever else it holds), and the comment and type lines of the model
// struct. Only the text up to the struct line is looked at.
bool isGeneratedModel(std::string_view head);

}  // namespace tabulon

#endif  // TABULON_MODEL_CLASSIC_TEXT_HPP_
