// The Go names the idiomatic style gives a table's struct and a column's
// field. Every place that names an idiomatic struct or field (the model, the
// association fields that point at another table's struct) asks here, so
// that the team's naming keys act on all of them alike.
#ifndef TABULON_MODEL_IDIOMATIC_NAMES_HPP_
#define TABULON_MODEL_IDIOMATIC_NAMES_HPP_

#include <string>
#include <string_view>

#include "model/team_options.hpp"

namespace tabulon {

// The struct name of `table`: the name "rename" gives the table, else the
// table in Go's camel case, initialisms in capitals, identifier characters
// only, with its last word in the singular when "struct_names" asks for it
// (singularName). May be empty or start with a digit; the model's safety
// check refuses such a name.
[[nodiscard]] std::string idiomaticStructName(std::string_view table, const TeamOptions& options);

// The field name of `column` in `table`: the name "rename" gives the
// column ("table.column"), else the column by the same rule, never in the
// singular; "TableName" becomes "TableName_", which the method of that name
// would otherwise clash with (the configuration refuses it as a rename).
[[nodiscard]] std::string idiomaticFieldName(std::string_view table, std::string_view column,
                                             const TeamOptions& options);

}  // namespace tabulon

#endif  // TABULON_MODEL_IDIOMATIC_NAMES_HPP_
