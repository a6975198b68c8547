#include "model/model_safety.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "text/go_quote.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Go refuses a byte-order mark or malformed UTF-8 anywhere in a source
// file, and no control character has a place in a name, a tag value or a
// line comment.
bool isGoSourceText(std::string_view s) {
  const bool control = std::any_of(s.begin(), s.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7F;
  });
  return !control && s.find(kByteOrderMark) == std::string_view::npos && isWellFormedUtf8(s);
}

// A struct tag is a raw string literal, which a backquote would end. A
// trailing backslash would make GORM join the value with the tag's next
// setting.
bool fitsInStructTag(std::string_view s) {
  return isGoSourceText(s) && s.find('`') == std::string_view::npos && !s.ends_with('\\');
}

// GORM reads a backslash before a double quote in a tag value as the quote
// alone, so a name holding both would map to another column.
bool holdsEscapedQuote(std::string_view s) { return s.find("\\\"") != std::string_view::npos; }

// The table name stands unchanged in a line comment, which a line break
// would end, and between the double quotes of a string literal, which a
// double quote would end and a backslash would turn into an escape.
bool fitsInStringLiteral(std::string_view s) {
  return isGoSourceText(s) && s.find_first_of("\"\\") == std::string_view::npos;
}

}  // namespace

Result<void> checkModelSafety(const ModelTemplateData& data,
                              const std::vector<ColumnInfo>& columns) {
  if (!fitsInStringLiteral(data.TableName)) {
    return fail("table " + quoteText(data.TableName) +
                " cannot be written into a Go string literal as it is");
  }
  // The handle names its table through GORM's Table(), which takes a name
  // holding a space or a backquote for an SQL expression and reads a "." as
  // the separator of a schema and a table.
  if (data.TableName.find_first_of(" `") != std::string::npos) {
    return fail("table " + quoteText(data.TableName) +
                " cannot be named in GORM's Table(), which reads a space or a backquote as SQL");
  }
  if (data.TableName.find('.') != std::string::npos) {
    return fail("table " + quoteText(data.TableName) +
                " cannot be named in GORM's Table(), which reads a \".\" as a schema separator");
  }
  if (!isMadeOfGoIdentifierCharacters(data.StructName)) {
    return fail("table " + quoteText(data.TableName) + " gives the struct name " +
                quoteText(data.StructName) + ", which is not a Go identifier");
  }
  // Field name to the column that gave it first.
  std::unordered_map<std::string_view, const ColumnInfo*> fields;
  const std::size_t count = std::min(data.Columns.size(), columns.size());
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnInfo& col = columns[i];
    const ColumnField& field = data.Columns[i];
    if (!fitsInStructTag(col.ColumnName) || holdsEscapedQuote(col.ColumnName)) {
      return fail("column " + quoteText(col.ColumnName) +
                  " cannot be written into a struct tag as it is");
    }
    if (!isMadeOfGoIdentifierCharacters(field.FieldName)) {
      return fail("column " + quoteText(col.ColumnName) + " gives the field name " +
                  quoteText(field.FieldName) + ", which is not a Go identifier");
    }
    const auto [earlier, added] = fields.try_emplace(field.FieldName, &col);
    if (!added) {
      return fail("columns " + quoteText(earlier->second->ColumnName) + " and " +
                  quoteText(col.ColumnName) + " both give the field name " +
                  quoteText(field.FieldName));
    }
    if (col.ColumnDefault.Valid && !fitsInStructTag(col.ColumnDefault.String)) {
      return fail("column " + quoteText(col.ColumnName) + " has a default " +
                  quoteText(col.ColumnDefault.String) +
                  " that cannot be written into a struct tag");
    }
  }
  return {};
}

Result<void> checkGormCanWriteColumns(const std::vector<ColumnInfo>& columns) {
  for (const ColumnInfo& col : columns) {
    if (col.ColumnName.find('.') != std::string::npos) {
      return fail("column " + quoteText(col.ColumnName) +
                  " cannot be named in GORM's statements, which read a \".\" as a qualifier");
    }
  }
  return {};
}

}  // namespace tabulon
