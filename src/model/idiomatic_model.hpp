// The model of one table in the idiomatic style: exact types, pointers where
// nil must mean NULL or the database's default, tags GORM v2 reads, and Go's
// initialisms in names.
#ifndef TABULON_MODEL_IDIOMATIC_MODEL_HPP_
#define TABULON_MODEL_IDIOMATIC_MODEL_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "model/column_default.hpp"
#include "model/idiomatic_types.hpp"
#include "model/template_data.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

struct IdiomaticModel {
  // Names, types (with "*" where the field is a pointer), tags and comments;
  // Imports holds the paths the type overrides in use need, in the order
  // first used: the text adds its own, sorts and groups them.
  ModelTemplateData Data;
  std::string TableComment;
  // The columns with ColumnDefault replaced by the default as the tag
  // writes it (invalid when the tag has none), for checkModelSafety.
  std::vector<ColumnInfo> CheckedColumns;
  // The excluded columns that are NOT NULL and that the server does not
  // fill (no default, no auto_increment, not generated): a model without
  // them could not insert a row.
  std::vector<std::string> RequiredExcluded;
  std::size_t ExcludedColumns = 0;  // how many columns got no field
  // With target.Options.Relations: the association fields, after the
  // columns' (see idiomaticAssociations), and the doc comment's notes on
  // foreign keys that give none.
  std::vector<ColumnField> Associations;
  std::vector<std::string> Notes;
};

// The tag's default that leaves the column out of an INSERT when the field
// is nil, so that the server applies its own default, and that AutoMigrate
// writes into no statement.
inline constexpr std::string_view kServerDefault = "(-)";

// The tag's default for `value` on a field of kind `kind`, or empty when the
// tag gets none (kNone, kNull). GORM fills a zero field from a default it
// can read as a value of the field's type, and leaves the column out of the
// INSERT otherwise, so that the server applies its default; AutoMigrate
// quotes a default it read as a value and pastes any other into its DDL as
// it stands. So a literal is written as the value only where GORM reads it
// back unchanged and quotes it safely: false/true for a boolean 0/1, a plain
// integer, a decimal number for a float, a text without leading or trailing
// white space or quotes, parentheses, backslashes, or the reading "null"
// (the empty text as ''). Every other literal is written as a quoted SQL
// literal in parentheses, which GORM does not parse: (2), ('2000-01-01'),
// ('n/a (none)'), ('NULL'). Date and time literals are always written so,
// since GORM would read them in the process's time zone. []byte defaults
// are never parsed and are written as SQL literals: b'101', 'ab'. An
// expression is written as it is (in parentheses when it has none) when
// isSelfContainedExpression accepts it. A default a tag cannot carry
// unchanged, or an expression that could reach past itself, is
// kServerDefault.
std::string idiomaticDefault(const ColumnDefaultValue& value, GoKind kind);

// The gorm tag, joined with ";": "column:" + name; "primaryKey" for a PRI
// column; "autoIncrement" when Extra says auto_increment, or
// "autoIncrement:false" for an integer primary key without it (GORM would
// take the column for one); "not null"; "default:" + idiomaticDefault; and
// "autoCreateTime:false" or "autoUpdateTime:false" on the fields GORM would
// otherwise fill with the clock (CreatedAt, UpdatedAt). A ";" in the name or
// the default is written "\;". A generated column gets "->" (GORM reads it
// and never writes it), a column the server sets on update "<-:create"
// (GORM writes it on Create only).
std::string buildIdiomaticGormTag(const ColumnInfo& col, std::string_view field_name, GoKind kind,
                                  std::string_view default_text);

// Derives the model. A nullable column, and one with a default other than
// NULL, gets a pointer type, except []byte, whose nil already means NULL
// or the default (a nullable []byte column with a default gets *[]byte, so
// that nil and NULL stay apart). Only a NOT NULL column's tag carries its
// default: a nil field of a nullable column stores NULL in every write, and
// its default is named in the field's comment instead ("default 0 when the
// field is omitted (`db.Omit`)"). A field that would be called TableName is
// called TableName_, since the struct has a method of that name.
// target.Options give the json tags' form and the type overrides (see
// findTypeOverride and overrideFieldType); an overridden NOT NULL column
// with a default gets kServerDefault in its tag. Columns the options
// exclude get no field (see RequiredExcluded).
IdiomaticModel prepareIdiomaticModel(std::string_view table_name, const TableDescription& table,
                                     const ModelTarget& target);

}  // namespace tabulon

#endif  // TABULON_MODEL_IDIOMATIC_MODEL_HPP_
