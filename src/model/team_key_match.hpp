// How the keys of a team's options select tables and columns: "table" or a
// table pattern ("audit_*"), and "table.column".
#ifndef TABULON_MODEL_TEAM_KEY_MATCH_HPP_
#define TABULON_MODEL_TEAM_KEY_MATCH_HPP_

#include <span>
#include <string>
#include <string_view>

namespace tabulon {

// Whether `key` names a column ("orders.total") rather than a table: it
// holds a dot.
bool isColumnKey(std::string_view key);

// Whether the column key `key` names column `column` of table `table`:
// names hold any character, a dot too, so the key must be the table's
// name, a dot and the column's name, exactly.
bool columnKeyMatches(std::string_view key, std::string_view table, std::string_view column);

// Whether `pattern` matches the whole of `name`, with "*" for any run of
// characters (none too) and "?" for one character (a code point); every
// other character stands for itself, letter case included.
bool tablePatternMatches(std::string_view pattern, std::string_view name);

// Whether the "exclude" entries `exclude` leave table `table` out: a
// pattern among them matches it.
bool excludesTable(std::span<const std::string> exclude, std::string_view table);

// Whether they leave column `column` of `table` out of its model.
bool excludesColumn(std::span<const std::string> exclude, std::string_view table,
                    std::string_view column);

}  // namespace tabulon

#endif  // TABULON_MODEL_TEAM_KEY_MATCH_HPP_
