#include "run/unified_diff.hpp"

#include <dtl/dtl.hpp>
#include <vector>

#include "text/go_quote.hpp"

namespace tabulon {
namespace {

using Lines = std::vector<std::string_view>;

// The lines of `text`, each with its line feed; the last one lacks it when
// the text does not end with one.
Lines splitLines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

template <typename Element>
void appendLines(std::string& out, const std::vector<Element>& elements) {
  for (const auto& [line, info] : elements) {
    out += info.type == dtl::SES_ADD ? '+' : info.type == dtl::SES_DELETE ? '-' : ' ';
    // The files are the user's and the database's text: what would steer
    // the terminal or the log is shown escaped.
    if (line.ends_with('\n')) {
      out += escapeForTerminal(line.substr(0, line.size() - 1));
      out += '\n';
    } else {
      out += escapeForTerminal(line);
      out.append("\n\\ No newline at end of file\n");
    }
  }
}

// "-a,b": an empty range names the line before it, 0 for the start.
std::string range(long long start, long long count) {
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

std::string unifiedDiff(std::string_view before, std::string_view after,
                        std::string_view before_label, std::string_view after_label) {
  if (before == after) return "";
  dtl::Diff<std::string_view, Lines> diff(splitLines(before), splitLines(after));
  diff.compose();
  diff.composeUnifiedHunks();
  std::string out = "--- ";
  out += escapeForTerminal(before_label);
  out += "\n+++ ";
  out += escapeForTerminal(after_label);
  out += "\n";
  for (const auto& hunk : diff.getUniHunks()) {
    out += "@@ -" + range(hunk.a, hunk.b) + " +" + range(hunk.c, hunk.d) + " @@\n";
    appendLines(out, hunk.common[0]);
    appendLines(out, hunk.change);
    appendLines(out, hunk.common[1]);
  }
  return out;
}

}  // namespace tabulon
