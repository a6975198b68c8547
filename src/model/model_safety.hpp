// Checks that a model can be written as Go source without the database's
// names or defaults changing what the generated code says.
#ifndef TABULON_MODEL_MODEL_SAFETY_HPP_
#define TABULON_MODEL_MODEL_SAFETY_HPP_

#include <vector>

#include "error.hpp"
#include "model/template_data.hpp"
#include "schema/column_info.hpp"

namespace tabulon {

// `data` must have been derived from `columns` (same order). Fails when
//  - StructName or a FieldName holds anything but Go letters, decimal digits
//    and underscores, e.g.
//    table "../../x" gives the struct name "../../X", which is not a Go identifier
//    column "a b" gives the field name "A B", which is not a Go identifier
//  - a valid ColumnDefault holds a backquote or a control character, e.g.
//    column "x" has a default "a`b" that cannot be written into a struct tag
// Names that cannot break out of their place still pass: an empty name, a
// leading digit, a Go keyword, two columns with the same field name.
[[nodiscard]] Result<void> checkModelSafety(const ModelTemplateData& data,
                                            const std::vector<ColumnInfo>& columns);

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_SAFETY_HPP_
