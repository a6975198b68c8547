/*
 * Sorts a column's reported default into none, NULL, literal or expression, and writes values back
 * as SQL text. readColumnDefault takes one of two paths by DefaultSpelling: kValue keeps the raw
 * text and only decides whether it is an expression, from Extra or from CURRENT_TIMESTAMP on a
 * date or time type, while kSqlLiteral parses the text through unquote, isNumber and
 * isPrefixedLiteral. isSelfContainedExpression and sqlStringLiteral check and build SQL that
 * stands inside a statement.
 */
#include "model/column_default.hpp"

#include "text/unicode.hpp"

namespace tabulon {
namespace {

using Kind = ColumnDefaultValue::Kind;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An unsigned or negative decimal number, with an optional fraction and
// exponent: what the servers print for numeric defaults.
bool isNumber(std::string_view s) {
  // The sign is optional and digits may stand on either side of the point, but the mantissa needs
  // a digit: "1.", ".5" and "-3e2" pass, while ".", "-", "e5" and "1e" fail.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i == digits || (i == digits + 1 && s[digits] == '.')) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t exponent = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == exponent) return false;
  }
  return i == s.size();
}

// The value of a quoted literal: '' is one quote, and a backslash escapes
// the next character the way MySQL reads string literals. Empty optional
// when `s` is not one quoted literal.
std::optional<std::string> unquote(std::string_view s) {
  // A quote inside the body must be doubled, so 'it''s' gives it's, while 'a'b' is not one
  // literal; a backslash at the very end also fails.
  if (s.size() < 2 || !s.starts_with('\'') || !s.ends_with('\'')) return std::nullopt;
  std::string value;
  const std::string_view body = s.substr(1, s.size() - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'') {
      if (i + 1 == body.size() || body[i + 1] != '\'') return std::nullopt;
      value += '\'';
      ++i;
    } else if (c == '\\') {
      if (i + 1 == body.size()) return std::nullopt;
      // The named escapes become control characters; any other escaped character stands for
      // itself, so \q gives q.
      switch (const char e = body[++i]) {
        case '0':
          value += '\0';
          break;
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 't':
          value += '\t';
          break;
        case 'b':
          value += '\b';
          break;
        case 'Z':
          value += '\x1a';
          break;
        default:
          value += e;
          break;
      }
    } else {
      value += c;
    }
  }
  return value;
}

bool isCurrentTimestamp(std::string_view s) {
  const std::string lower = lowerCaseText(s);
  if (lower == "current_timestamp") return true;
  if (!lower.starts_with("current_timestamp(") || !lower.ends_with(')')) return false;
  // 18 is the length of "current_timestamp(" and 19 adds the ")"; only an empty or one-digit
  // precision passes, so CURRENT_TIMESTAMP(6) matches and current_timestamp(10) does not.
  const std::string_view precision = std::string_view(lower).substr(18, lower.size() - 19);
  return precision.empty() || (precision.size() == 1 && isDigit(precision[0]));
}

bool isDateOrTime(std::string_view data_type) {
  const std::string lower = lowerCaseText(data_type);
  return lower == "datetime" || lower == "timestamp" || lower == "date" || lower == "time";
}

}  // namespace

bool isPrefixedLiteral(std::string_view s) {
  // At least the prefix and two quotes are needed. Bit literals take only 0 and 1, hex literals
  // any hex digit: x'0f' passes, b'102' fails.
  if (s.size() < 3 || s[1] != '\'' || !s.ends_with('\'')) return false;
  const char prefix = s[0];
  const bool bits = prefix == 'b' || prefix == 'B';
  if (!bits && prefix != 'x' && prefix != 'X') return false;
  for (const char c : s.substr(2, s.size() - 3)) {
    const bool hex = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (bits ? c != '0' && c != '1' : !hex) return false;
  }
  return true;
}

bool isSelfContainedExpression(std::string_view sql) {
  if (sql.empty()) return false;
  int depth = 0;
  char quote = 0;  // the quote of the literal the scan is in, or 0
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    const auto byte = static_cast<unsigned char>(c);
    // A backslash means something else under NO_BACKSLASH_ESCAPES, and a
    // backquote or a control character cannot stand in a struct tag.
    if (c == '\\' || c == '`' || byte < 0x20 || byte == 0x7F) return false;
    // Inside a literal only its own quote counts, and a doubled quote stays inside, so 'it''s' is
    // one literal and a ";" in it is harmless.
    if (quote != 0) {
      if (c != quote) continue;
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        ++i;
      } else {
        quote = 0;
      }
      continue;
    }
    const std::string_view rest = sql.substr(i);
    if (c == ';' || c == '#' || rest.starts_with("--") || rest.starts_with("/*")) return false;
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      return false;
    }
  }
  // An unclosed literal or parenthesis fails, so "'a" and "(1" are refused.
  return quote == 0 && depth == 0;
}

ColumnDefaultValue readColumnDefault(const ColumnInfo& col, DefaultSpelling spelling) {
  // SQL NULL in the metadata means the server reports no default under either spelling.
  if (!col.ColumnDefault.Valid) return {};
  const std::string& text = col.ColumnDefault.String;
  if (spelling == DefaultSpelling::kValue) {
    const bool generated = col.Extra.find("DEFAULT_GENERATED") != std::string::npos;
    if (generated || (isDateOrTime(col.DataType) && isCurrentTimestamp(text))) {
      return {Kind::kExpression, text};
    }
    return {Kind::kLiteral, text};
  }
  // NULL is tested before unquote, so the quoted text 'NULL' is a four-letter literal, not kNull.
  if (text == "NULL") return {Kind::kNull, {}};
  if (auto value = unquote(text)) return {Kind::kLiteral, std::move(*value)};
  // Numbers and bit or hex literals keep their spelling, such as -1.5 or b'101'.
  if (isNumber(text) || isPrefixedLiteral(text)) return {Kind::kLiteral, text};
  return {Kind::kExpression, text};
}

// For every value, unquote gives the value back from the result: a'b becomes 'a''b', and a
// backslash becomes two, which unquote reads as one.
std::string sqlStringLiteral(std::string_view value) {
  std::string out = "'";
  for (const char c : value) {
    switch (c) {
      case '\'':
        out += "''";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\x1a':
        out += "\\Z";
        break;
      default:
        out += c;
        break;
    }
  }
  return out + "'";
}

}  // namespace tabulon
