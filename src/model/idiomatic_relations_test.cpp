#include "model/idiomatic_relations.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tabulon {
namespace {

ForeignKey key(std::string table, std::string name, std::vector<std::string> columns,
               std::string referenced, std::vector<std::string> referenced_columns,
               std::string schema = "shop") {
  return ForeignKey{.Table = std::move(table),
                    .Name = std::move(name),
                    .Columns = std::move(columns),
                    .ReferencedSchema = std::move(schema),
                    .ReferencedTable = std::move(referenced),
                    .ReferencedColumns = std::move(referenced_columns),
                    .UpdateRule = "RESTRICT",
                    .DeleteRule = "CASCADE"};
}

// A schema whose keys need every rule: a column named like the association
// (user), a key column without an ID ending (owner), a column that would
// give TableName, a table that references itself twice, a unique key over
// a composite key in another order, a pure join table and one with an
// extra column, and keys into another schema and an unpicked table.
EntryRelations shop() {
  EntryRelations r{.Schema = "shop"};
  r.Keys.ForeignKeys = {
      key("items", "fk_items_order", {"order_no", "order_site"}, "orders", {"no", "site"}),
      key("notes", "fk_notes_owner", {"owner"}, "users", {"id"}),
      key("notes", "fk_notes_table", {"table_name_id"}, "users", {"id"}),
      key("notes", "fk_notes_user", {"user_id"}, "users", {"id"}),
      key("notes", "fk_notes_uuid", {"uuid"}, "users", {"id"}),
      key("notes", "fk_notes_writer", {"writerId"}, "users", {"id"}),
      key("orders", "fk_orders_audit", {"audit_id"}, "audits", {"id"}),
      key("orders", "fk_orders_region", {"region_id"}, "regions", {"id"}, "geo"),
      key("people", "fk_people_mentor", {"mentor_id"}, "people", {"id"}),
      key("people", "fk_people_parent", {"parent_id"}, "people", {"id"}),
      key("rated", "fk_rated_tag", {"tag_id"}, "tags", {"id"}),
      key("rated", "fk_rated_user", {"user_id"}, "users", {"id"}),
      key("user_tags", "fk_ut_tag", {"tag_id"}, "tags", {"id"}),
      key("user_tags", "fk_ut_user", {"user_id"}, "users", {"id"}),
  };
  r.Keys.UniqueKeys = {
      {"items", "uq_order", {"order_site", "order_no"}},
      {"rated", "PRIMARY", {"user_id", "tag_id"}},
      {"user_tags", "PRIMARY", {"tag_id", "user_id"}},
  };
  r.Keys.ColumnCounts = {{"rated", 3}, {"user_tags", 2}};
  r.Tables = {"items", "notes", "orders", "people", "rated", "tags", "user_tags", "users"};
  std::ranges::sort(r.Tables);
  return r;
}

// "Name Type gorm-tag json" per field, and the notes.
std::vector<std::string> described(std::string_view table, std::vector<std::string> fields,
                                   const TeamOptions& options = {}) {
  const EntryRelations relations = shop();
  const Associations a = idiomaticAssociations(table, fields, relations, options);
  std::vector<std::string> out;
  for (const ColumnField& f : a.Fields) {
    out.push_back(f.FieldName + " " + f.GoType + " " + f.GormTag + " " + f.JsonTag);
  }
  for (const std::string& note : a.Notes) out.push_back("note: " + note);
  return out;
}

using Lines = std::vector<std::string>;

TEST(IdiomaticRelationsTest, NamesComeFromColumnsAndTablesAndNeverCollide) {
  // The column "user" already gives User; table_name_id would give the
  // method's name; owner has no ID ending and names the referenced struct.
  // uuid ends in no word "id"; writerId does.
  const Lines notes =
      described("notes", {"ID", "Owner", "TableNameID", "User", "UserID", "UUID", "Writerid"});
  EXPECT_EQ(notes,
            (Lines{"Users *Users foreignKey:Owner;references:ID;belongsTo:true users,omitempty",
                   "TableName2 *Users foreignKey:TableNameID;references:ID;belongsTo:true "
                   "tableName2,omitempty",
                   "User2 *Users foreignKey:UserID;references:ID;belongsTo:true user2,omitempty",
                   "Users2 *Users foreignKey:UUID;references:ID;belongsTo:true users2,omitempty",
                   "Writer *Users foreignKey:Writerid;references:ID;belongsTo:true "
                   "writer,omitempty"}));
  // Three keys of notes into users: each has many names its column.
  const Lines users = described("users", {"ID"}, {.JsonTags = JsonTagForm::kSnake});
  EXPECT_EQ(users[0],
            "NotesByUsers []Notes foreignKey:Owner;references:ID "
            "notes_by_users,omitempty");
  EXPECT_EQ(users[1],
            "NotesByTableName []Notes foreignKey:TableNameID;references:ID "
            "notes_by_table_name,omitempty");
  EXPECT_EQ(users[2],
            "NotesByUser []Notes foreignKey:UserID;references:ID "
            "notes_by_user,omitempty");
}

TEST(IdiomaticRelationsTest, KeysGiveTheAssociationTheirColumnsMake) {
  // A self-reference twice: belongs to each way, Children by each column.
  EXPECT_EQ(described("people", {"ID", "MentorID", "ParentID"}, {.JsonTags = JsonTagForm::kNone}),
            (Lines{"Mentor *People foreignKey:MentorID;references:ID;belongsTo:true ",
                   "Parent *People foreignKey:ParentID;references:ID;belongsTo:true ",
                   "ChildrenByMentor []People foreignKey:MentorID;references:ID ",
                   "ChildrenByParent []People foreignKey:ParentID;references:ID "}));
  // A composite key whose columns are a unique key in another order: has
  // one, columns in key order.
  EXPECT_EQ(described("orders", {"No", "Site", "AuditID", "RegionID"}),
            (Lines{"Items *Items foreignKey:OrderNo,OrderSite;references:No,Site items,omitempty",
                   "note: Foreign key fk_orders_audit (audit_id) references shop.audits (id): no "
                   "field, audits has no model here.",
                   "note: Foreign key fk_orders_region (region_id) references geo.regions (id): "
                   "no field, it lies in another schema."}));
  // user_tags is a pure join table: many to many, and no has many of it;
  // rated has a third column: has many.
  const Lines tags = described("tags", {"ID"});
  EXPECT_EQ(tags, (Lines{"Rated []Rated foreignKey:TagID;references:ID rated,omitempty",
                         "Users []Users many2many:user_tags;foreignKey:ID;joinForeignKey:tag_id;"
                         "references:ID;joinReferences:user_id users,omitempty"}));
  // The join table keeps its own belongs to.
  EXPECT_EQ(described("user_tags", {"TagID", "UserID"}).size(), 2u);
}

TEST(IdiomaticRelationsTest, AnExcludedColumnOrATableWithoutAModelGivesOnlyANote) {
  TeamOptions options;
  options.Exclude = {"notes.user_id"};
  const Lines notes = described("notes", {"ID", "Owner", "TableNameID"}, options);
  EXPECT_EQ(notes.back(),
            "note: Foreign key fk_notes_user (user_id) references shop.users (id): no field, a "
            "column is excluded.");
  // Without tags picked, user_tags joins nothing and its key into users
  // gives users no field.
  EntryRelations relations = shop();
  std::erase(relations.Tables, "tags");
  const Associations users = idiomaticAssociations("users", {"ID"}, relations, {});
  for (const ColumnField& f : users.Fields) EXPECT_NE(f.GoType, "[]Tags") << f.FieldName;
  EXPECT_TRUE(std::ranges::any_of(users.Fields,
                                  [](const ColumnField& f) { return f.FieldName == "UserTags"; }));
}

}  // namespace
}  // namespace tabulon
