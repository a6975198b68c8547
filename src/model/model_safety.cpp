#include "model/model_safety.hpp"

#include <algorithm>
#include <string_view>

#include "text/go_quote.hpp"
#include "text/unicode.hpp"

namespace tabulon {
namespace {

// A struct tag is a raw string literal: a backquote would end it, and a
// control character has no place in a tag value.
bool fitsInStructTag(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte == '`' || byte < 0x20 || byte == 0x7F;
  });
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
  const std::size_t count = std::min(data.Columns.size(), columns.size());
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnInfo& col = columns[i];
    const ColumnField& field = data.Columns[i];
    if (!isMadeOfGoIdentifierCharacters(field.FieldName)) {
      return fail("column " + quoteText(col.ColumnName) + " gives the field name " +
                  quoteText(field.FieldName) + ", which is not a Go identifier");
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
