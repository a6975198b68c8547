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
//  - StructName or a FieldName holds anything but Go letters, decimal digits
//    and underscores, e.g.
//    table "../../x" gives the struct name "../../X", which is not a Go identifier
//    column "a b" gives the field name "A B", which is not a Go identifier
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

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_SAFETY_HPP_
