#include "model/go_comment.hpp"

#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// Go refuses a NUL byte, a byte-order mark and malformed UTF-8 anywhere in a
// source file; each of them is written as U+FFFD. Everything else is copied.
void appendGoReadable(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = wellFormedLength(text, pos);
    const bool readable =
        length > 0 && text[pos] != '\0' && text.substr(pos, length) != "\xEF\xBB\xBF";
    if (readable) {
      out.append(text.substr(pos, length));
      pos += length;
    } else {
      appendUtf8(out, kReplacementChar);
      pos += length > 0 ? length : 1;
    }
  }
}

// go vet reads a line comment whose text starts, after white space, with
// the word "+build" as a build constraint out of place and fails the file.
// Returns where that "+" is in `line`, or npos.
std::size_t buildConstraintPlus(std::string_view line) {
  constexpr std::string_view kWord = "+build";
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t next = pos;
    if (!isUnicodeWhiteSpace(decodeUtf8(line, next))) break;
    pos = next;
  }
  if (!line.substr(pos).starts_with(kWord)) return std::string_view::npos;
  std::size_t after = pos + kWord.size();
  if (after < line.size() && !isUnicodeWhiteSpace(decodeUtf8(line, after))) {
    return std::string_view::npos;
  }
  return pos;
}

}  // namespace

std::string docCommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("```")) {
      const std::size_t run = rest.find_first_not_of('`');
      const std::size_t length = run == std::string_view::npos ? rest.size() : run;
      out.append(rest.substr(0, length));
      i += length;
    } else if (rest.starts_with("``")) {
      out.append("\u201C");
      i += 2;
    } else if (rest.starts_with("''")) {
      out.append("\u201D");
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void appendTagValue(std::string& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '"' && value[i] != '\\') continue;
    out.append(value.substr(start, i - start));
    out.append("\\");
    start = i;
  }
  out.append(value.substr(start));
}

// One line of a comment, made readable to Go; a "+" that would make the
// line a build constraint is written as U+FFFD.
void appendCommentLine(std::string& out, std::string_view line) {
  const std::size_t start = out.size();
  appendGoReadable(out, line);
  const std::size_t plus = buildConstraintPlus(std::string_view(out).substr(start));
  if (plus != std::string_view::npos) out.replace(start + plus, 1, "\uFFFD");
}

}  // namespace tabulon
