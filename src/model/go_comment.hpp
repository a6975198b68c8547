// Text placed in a Go line comment.
#ifndef TABULON_MODEL_GO_COMMENT_HPP_
#define TABULON_MODEL_GO_COMMENT_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Appends `line` (no line break in it) as the text of a "// " comment that
// Go reads and go vet accepts: a NUL byte, a byte-order mark and malformed
// UTF-8 become U+FFFD, as does the "+" of a line whose text starts, after
// white space, with the word "+build" (go vet takes it for a misplaced build
// constraint). Everything else is copied.
void appendCommentLine(std::string& out, std::string_view line);

// `text` (one line of a doc comment) as gofmt writes it: gofmt reads two
// backquotes as an opening and two single quotes as a closing typographic
// quote, except inside a run of three or more backquotes, and rewrites them
// so. Writing them so already keeps the file as gofmt leaves it.
std::string docCommentText(std::string_view text);

// Appends a tag value that sits between double quotes inside a raw string
// literal: a double quote or backslash gets a backslash, so that
// reflect.StructTag.Get returns the value unchanged.
void appendTagValue(std::string& out, std::string_view value);

}  // namespace tabulon

#endif  // TABULON_MODEL_GO_COMMENT_HPP_
