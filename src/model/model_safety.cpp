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

// A struct tag is a raw string literal: a backquote would end it, a control
// character has no place in a tag value, and Go refuses a byte-order mark or
// malformed UTF-8 anywhere in a source file. A trailing backslash would make
// GORM join the value with the tag's next setting.
bool fitsInStructTag(std::string_view s) {
  const bool bad_byte = std::any_of(s.begin(), s.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte == '`' || byte < 0x20 || byte == 0x7F;
  });
  return !bad_byte && !s.ends_with('\\') && s.find(kByteOrderMark) == std::string_view::npos &&
         isWellFormedUtf8(s);
}

}  // namespace

Result<void> checkModelSafety(const ModelTemplateData& data,
                              const std::vector<ColumnInfo>& columns) {
  // The table name also appears inside a comment and a string literal of the
  // file; every character of it except "_" survives into StructName, so this
  // one check covers those places too. The same holds for column names and
  // the tags.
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

}  // namespace tabulon
