/*
 * Decides which of a team's keys select a table or a column. An entry holding a dot is a column
 * key and must equal the table, a dot and the column exactly. Any other entry is a table pattern,
 * matched by code point with "*" and "?". Each of the two exclude scans looks only at its own kind
 * of entry, so "users.password" never leaves out a table and "audit_*" never leaves out a column.
 */
#include "model/team_key_match.hpp"

#include <vector>

#include "text/utf8.hpp"

namespace tabulon {
namespace {

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(decodeUtf8(text, pos));
  return out;
}

}  // namespace

bool isColumnKey(std::string_view key) { return key.find('.') != std::string_view::npos; }

bool columnKeyMatches(std::string_view key, std::string_view table, std::string_view column) {
  // The length test pins where the dot sits: key "a.b.c" matches table "a.b" with column "c", and
  // also table "a" with column "b.c".
  return key.size() == table.size() + 1 + column.size() && key.starts_with(table) &&
         key[table.size()] == '.' && key.ends_with(column);
}

bool tablePatternMatches(std::string_view pattern, std::string_view name) {
  if (pattern.find_first_of("*?") == std::string_view::npos) return pattern == name;
  const std::vector<char32_t> p = codePoints(pattern);
  const std::vector<char32_t> s = codePoints(name);
  // Greedy, going back to the last "*" on a mismatch: linear in practice,
  // at most |p| * |s| steps.
  std::size_t i = 0, j = 0;
  std::size_t star = p.size(), resume = 0;
  while (j < s.size()) {
    if (i < p.size() && (p[i] == U'?' || (p[i] != U'*' && p[i] == s[j]))) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == U'*') {
      star = i++;
      resume = j;
    } else if (star != p.size()) {
      i = star + 1;
      j = ++resume;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == U'*') ++i;
  return i == p.size();
}

bool excludesTable(std::span<const std::string> exclude, std::string_view table) {
  for (const std::string& entry : exclude) {
    if (!isColumnKey(entry) && tablePatternMatches(entry, table)) return true;
  }
  return false;
}

bool excludesColumn(std::span<const std::string> exclude, std::string_view table,
                    std::string_view column) {
  for (const std::string& entry : exclude) {
    if (isColumnKey(entry) && columnKeyMatches(entry, table, column)) return true;
  }
  return false;
}

}  // namespace tabulon
