// Checks that a model can be written as Go source without the database's
// names or defaults changing what the generated code says.
#ifndef TABULON_MODEL_MODEL_SAFETY_HPP_
#define TABULON_MODEL_MODEL_SAFETY_HPP_

#include <vector>

#include "error.hpp"
#include "model/template_data.hpp"
#include "schema/column_info.hpp"

namespace tabulon {

// `data` must have been derived from `columns` (same order). Fails, with the
// first of these met, when
//  - the table name cannot stand unchanged in a line comment and a Go string
//    literal: it holds a double quote, a backslash, a control character, a
//    byte-order mark (U+FEFF) or malformed UTF-8:
//    table "a\"b" cannot be written into a Go string literal as it is
//  - GORM's Table() would not take the table name for one table: it holds a
//    space or a backquote (taken for SQL) or a "." (a schema separator):
//    table "a.b" cannot be named in GORM's Table(), which reads a "." as a
//    schema separator
//  - StructName or a FieldName holds anything but Go letters, decimal digits
//    and underscores (prepareTemplateData leaves only those, so this is a
//    guard): table "x" gives the struct name "..", which is not a Go identifier
//  - a column name cannot stand in a struct tag so that GORM reads it back:
//    it holds a backquote, a control character, a byte-order mark, malformed
//    UTF-8 or a backslash before a double quote, or ends in a backslash:
//    column "a\\" cannot be written into a struct tag as it is
//  - two columns give the same field name, which a Go struct cannot hold:
//    columns "user_id" and "user__id" both give the field name "UserId"
//  - a valid ColumnDefault cannot stand in a struct tag as it is: it holds a
//    backquote, a control character, a byte-order mark (U+FEFF) or malformed
//    UTF-8, or ends in a backslash (which GORM would join with what follows):
//    column "x" has a default "a`b" that cannot be written into a struct tag
// A name that Go would not export passes: prepareTemplateData has already
// put an "X" in front of it.
[[nodiscard]] Result<void> checkModelSafety(const ModelTemplateData& data,
                                            const std::vector<ColumnInfo>& columns);

// For models that GORM writes rows through (the idiomatic style): fails
// when a column name holds a ".", which GORM's MySQL quoting reads as the
// separator of a table and a column, so an insert or update would name
// another column:
// column "a.b" cannot be named in GORM's statements, which read a "." as a qualifier
[[nodiscard]] Result<void> checkGormCanWriteColumns(const std::vector<ColumnInfo>& columns);

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_SAFETY_HPP_
