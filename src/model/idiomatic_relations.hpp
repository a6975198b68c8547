// Association fields of the idiomatic style: what GORM's belongs to, has
// one, has many and many to many read, made from the foreign keys the
// database declares, always with explicit keys so that GORM never guesses.
#ifndef TABULON_MODEL_IDIOMATIC_RELATIONS_HPP_
#define TABULON_MODEL_IDIOMATIC_RELATIONS_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "model/team_options.hpp"
#include "model/template_data.hpp"
#include "schema/schema_keys.hpp"

namespace tabulon {

// The keys of an entry's schema and the tables of the entry that get
// models: a foreign key leads to a field only between two of them.
struct EntryRelations {
  std::string Schema = {};
  SchemaKeys Keys = {};
  std::vector<std::string> Tables = {};  // sorted

  bool hasModel(std::string_view table) const;
};

struct Associations {
  // In this order: belongs to (by constraint name), has one and has many
  // (by the referencing table, then constraint name), many to many (by
  // join table, then constraint name).
  std::vector<ColumnField> Fields;
  // Lines for the struct's doc comment: the table's foreign keys that lead
  // to no field, and why.
  std::vector<std::string> Notes;
};

// The associations of `table`, whose column fields are `field_names`.
//  - belongs to: a foreign key of `table` gives *Referenced, named after its
//    column without the ID ending (created_by_id: CreatedBy), or after the
//    referenced struct when the column gives no name (or there are several);
//    tag "foreignKey:<fields>;references:<fields>;belongsTo:true";
//  - has one (the key's columns are exactly a primary or unique key of the
//    referencing table) *Referencing, named after its struct, or has many
//    []Referencing, named after the referencing table; when that table
//    references `table` more than once, "By" and the belongs-to name follow
//    (OrdersByCreatedBy); a table referencing itself gets []Self named
//    Children (GORM would read *Self as belongs to);
//  - many to many, through a join table whose primary key is exactly its
//    two foreign keys and which has no other column, whose name and
//    columns GORM's default naming gives back unchanged: []Other named after
//    the other table, "many2many:<join>;foreignKey:…;joinForeignKey:…;
//    references:…;joinReferences:…"; the join table's keys then give no
//    has many on the two ends.
// A name already taken (by a column's field, TableName, or an earlier
// association) gets the first free number appended: User2. The json name
// follows options.JsonTags (the snake form for kColumn), with omitempty.
// A foreign key into another schema or into a table without a model, or
// over a column whose field is no Go identifier, gives a note instead.
Associations idiomaticAssociations(std::string_view table,
                                   const std::vector<std::string>& field_names,
                                   const EntryRelations& relations, const TeamOptions& options);

}  // namespace tabulon

#endif  // TABULON_MODEL_IDIOMATIC_RELATIONS_HPP_
