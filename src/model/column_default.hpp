// A column's default as a value, from either spelling the servers use.
#ifndef TABULON_MODEL_COLUMN_DEFAULT_HPP_
#define TABULON_MODEL_COLUMN_DEFAULT_HPP_

#include <string>
#include <string_view>

#include "schema/column_info.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

struct ColumnDefaultValue {
  enum class Kind {
    kNone,        // no default: the server reports none
    kNull,        // the default is NULL
    kLiteral,     // Text is the value itself: it's, 0, 2000-01-01
    kExpression,  // Text is SQL the server evaluates: current_timestamp()
  };
  Kind kind = Kind::kNone;
  std::string Text;

  friend bool operator==(const ColumnDefaultValue&, const ColumnDefaultValue&) = default;
};

// Reads col.ColumnDefault as `spelling` says (see DefaultSpelling).
// kSqlLiteral: SQL NULL is kNone, the text NULL kNull, a quoted string
// ('it''s', with MySQL's backslash escapes) a literal with the quotes and
// escapes removed, a number or a bit literal (b'101') a literal as written,
// anything else an expression. kValue: SQL NULL is kNone, a default marked
// DEFAULT_GENERATED in Extra, or CURRENT_TIMESTAMP (any case, optionally
// with a precision) on a date or time column, an expression, anything else
// a literal as written.
ColumnDefaultValue readColumnDefault(const ColumnInfo& col, DefaultSpelling spelling);

// Whether `s` is a bit or hexadecimal literal as both servers print them:
// b'0101', x'0f', and nothing else (x'1', pwned int) #' is not one).
bool isPrefixedLiteral(std::string_view s);

// Whether `sql`, an expression the server reports as a default, can be
// pasted into a statement without reaching past itself: every quote and
// parenthesis closed, and no ";", "#", "--" or "/*" outside its string
// literals. Refuses, to be safe whatever the SQL mode, any backslash, and,
// since a struct tag cannot hold them, backquotes and control characters.
bool isSelfContainedExpression(std::string_view sql);

// `value` as a quoted SQL string literal: ' and \ doubled up or escaped,
// NUL, line feed, carriage return, tab and Ctrl-Z written as \0 \n \r \t
// \Z. Other control characters are copied.
std::string sqlStringLiteral(std::string_view value);

}  // namespace tabulon

#endif  // TABULON_MODEL_COLUMN_DEFAULT_HPP_
