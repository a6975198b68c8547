// The unified diff that `tabulon --check --diff` shows for a changed file.
#ifndef TABULON_RUN_UNIFIED_DIFF_HPP_
#define TABULON_RUN_UNIFIED_DIFF_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// The line-by-line differences from `before` to `after` in the unified
// format with three lines of context: "--- <before_label>" and
// "+++ <after_label>", then hunks of "@@ -a,b +c,d @@" followed by lines
// that start with " " (kept), "-" (only in `before`) or "+" (only in
// `after`). A last line without a line feed is followed by the line
// "\ No newline at end of file", as diff and patch write it. Control
// characters but the tab, line-reordering characters and ill-formed UTF-8
// of the lines and labels are shown escaped (escapeForTerminal), never raw.
// Empty when the texts are equal. The edit script comes from the dtl
// library.
std::string unifiedDiff(std::string_view before, std::string_view after,
                        std::string_view before_label, std::string_view after_label);

}  // namespace tabulon

#endif  // TABULON_RUN_UNIFIED_DIFF_HPP_
