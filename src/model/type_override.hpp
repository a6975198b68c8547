// Go types the configuration puts in place of the idiomatic style's own.
#ifndef TABULON_MODEL_TYPE_OVERRIDE_HPP_
#define TABULON_MODEL_TYPE_OVERRIDE_HPP_

#include <span>
#include <string>
#include <string_view>

#include "model/team_options.hpp"
#include "schema/column_info.hpp"

namespace tabulon {

// Whether `type` is a Go type a model field may be given: an identifier
// ("string"), a qualified identifier with an exported name
// ("decimal.Decimal"), either after "[]" ("[]byte"). ASCII letters, digits
// and "_" only, no keyword, so that no text of the configuration can become
// anything but a type in the file.
bool isOverrideGoType(std::string_view type);

// The package qualifier of such a type: "decimal" for "decimal.Decimal",
// "json" for "[]json.RawMessage", empty for "string" or "[]byte".
std::string_view goTypeQualifier(std::string_view type);

// Which kind of column an override key selects.
enum class OverrideKeyKind {
  kDataType,    // "decimal": DATA_TYPE, without regard to case
  kColumnType,  // "tinyint(1)": the whole COLUMN_TYPE, without regard to case
  kColumn,      // "orders.total": one column of one table
};

// A key with "(" names a COLUMN_TYPE, else one with "." a column, else a
// DATA_TYPE.
OverrideKeyKind overrideKeyKind(std::string_view key);

// Whether `key` selects column `col` of table `table_name`.
bool overrideMatches(std::string_view key, std::string_view table_name, const ColumnInfo& col);

// The override for the column: the first column override with a Go type
// that matches, else the first type override that matches, else nullptr.
const TypeOverride* findTypeOverride(std::span<const TypeOverride> overrides,
                                     std::string_view table_name, const ColumnInfo& col);

// Whether a column override that matches the column asks for json "-".
bool leavesOutOfJson(std::span<const TypeOverride> overrides, std::string_view table_name,
                     const ColumnInfo& col);

// The field type `override` gives a column: its Nullable type for a
// nullable column when one is given; else, as for the style's own types, a
// pointer to Go for a nullable column or one with a default, so that nil
// means NULL or the default (gorm.DeletedAt, which holds NULL itself and
// which GORM's soft delete reads, stays as it is); else Go.
std::string overrideFieldType(const TypeOverride& override, bool nullable, bool has_default);

}  // namespace tabulon

#endif  // TABULON_MODEL_TYPE_OVERRIDE_HPP_
