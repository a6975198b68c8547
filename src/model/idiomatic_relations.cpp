/*
 * Derives one table's association fields from the foreign keys of its schema, in three passes.
 * Belongs-to fields come from the table's own keys, has-one and has-many fields from keys pointing
 * at it, and many2many fields from pure join tables that end at it. One Builder holds the table,
 * the relations and the team options, and collects fields and notes in out_. taken_ starts with
 * the column fields' names and TableName, so a clashing association name gets a number. Every
 * struct and field name in a type or tag comes from idiomaticStructName and idiomaticFieldName, so
 * renames act here as they do in the model.
 */
#include "model/idiomatic_relations.hpp"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "model/go_names.hpp"
#include "model/gorm_setting.hpp"
#include "model/idiomatic_names.hpp"
#include "model/json_name.hpp"
#include "model/team_key_match.hpp"

namespace tabulon {
namespace {

// The pieces one after another, appended piece by piece: GCC 12 at -O3
// misreads "literal" + text as an overlapping copy.
std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

// The separator goes only between parts, so an empty vector gives "".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// A name GORM's default naming gives back unchanged through a join
// table's synthesized field: it title-cases the column for the field and
// snake-cases the field for the column, which only lower-case ASCII words
// survive.
bool survivesGormNaming(std::string_view name) {
  // The first byte must be a lower-case ASCII letter, so "2x", "_x" or "Post" fail, as does any
  // upper-case or non-ASCII byte after it.
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
  return std::ranges::all_of(
      name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Whether a table's own model can get past the safety check for its name
// (see checkModelSafety): a field must never name a struct that is not
// written.
bool mayHaveModel(std::string_view table) {
  // Refuses control bytes, DEL, double quotes, backslashes, dots, spaces and backticks; an empty
  // name fails as well.
  return !table.empty() && std::ranges::none_of(table, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\' || c == '.' || c == ' ' || c == '`';
  });
}

class Builder {
 public:
  Builder(std::string_view table, const std::vector<std::string>& field_names,
          const EntryRelations& relations, const TeamOptions& options)
      : table_(table), relations_(relations), options_(options) {
    // Taking the column fields' names and TableName here makes add number any association whose
    // name matches one, e.g. Author2 beside a column field Author.
    taken_.insert(field_names.begin(), field_names.end());
    taken_.insert("TableName");
  }

  Associations build() {
    // Holds addresses into relations_.Keys.ForeignKeys, and the second pass compares by address.
    std::set<const ForeignKey*> joined_keys;
    const auto joins = joinTables();
    for (const auto& [own, other] : joins) {
      joined_keys.insert(own);
      joined_keys.insert(other);
    }
    for (const ForeignKey& key : relations_.Keys.ForeignKeys) {
      if (key.Table != table_) continue;
      // Notes come only from this table's own keys, so each unusable key is reported once, in the
      // model of the table that declares it.
      if (std::string why = unusable(key); !why.empty()) {
        out_.Notes.push_back(
            concat({"Foreign key ", key.Name, " (", joined(key.Columns, ", "), ") references ",
                    key.ReferencedSchema, ".", key.ReferencedTable, " (",
                    joined(key.ReferencedColumns, ", "), "): no field, ", why, "."}));
        continue;
      }
      // The tag's foreignKey lists this table's field names and references lists the referenced
      // struct's field names, each joined with ",".
      add(belongsName(key), concat({"*", structOf(key.ReferencedTable)}),
          concat({"foreignKey:", fieldsOf(key.Table, key.Columns), ";references:",
                  fieldsOf(key.ReferencedTable, key.ReferencedColumns), ";belongsTo:true"}),
          keyComment(key));
    }
    // Keys a join owns are left to the third pass; unusable keys are already noted in their own
    // table's model.
    for (const ForeignKey& key : relations_.Keys.ForeignKeys) {
      if (key.ReferencedTable != table_ || joined_keys.contains(&key) || !unusable(key).empty()) {
        continue;
      }
      const bool self = key.Table == table_;
      // A key whose columns match a unique key of its table points at one row at most, so the
      // field is a pointer named after that struct. Otherwise it is a slice named by tableWords
      // (order_items gives OrderItems). A self reference is a slice called Children.
      const bool unique = !self && isUnique(key);
      std::string name = self     ? std::string("Children")
                         : unique ? structOf(key.Table)
                                  : tableWords(key.Table);
      // Two keys from the same table give both fields "By" plus the belongs name: posts.author_id
      // and posts.editor_id give PostsByAuthor and PostsByEditor. keysBetween also counts unusable
      // keys.
      if (keysBetween(key.Table, table_) > 1) name.append("By").append(belongsName(key));
      add(name, concat({unique ? "*" : "[]", structOf(key.Table)}),
          concat({"foreignKey:", fieldsOf(key.Table, key.Columns),
                  ";references:", fieldsOf(table_, key.ReferencedColumns)}),
          keyComment(key));
    }
    // A self join appends the own key's belongs name to the join table's words, so its two
    // directions get different names.
    for (const auto& [own, other] : joins) {
      if (own->ReferencedTable != table_) continue;
      const bool self = other->ReferencedTable == table_;
      std::string name = self ? concat({tableWords(own->Table), "By", belongsName(*own)})
                              : tableWords(other->ReferencedTable);
      std::string tag = "many2many:";
      appendGormSettingValue(tag, own->Table);
      // foreignKey and references carry Go field names, while joinForeignKey and joinReferences
      // carry the join table's raw column names.
      tag += concat({";foreignKey:", fieldsOf(table_, own->ReferencedColumns),
                     ";joinForeignKey:", joined(own->Columns, ","),
                     ";references:", fieldsOf(other->ReferencedTable, other->ReferencedColumns),
                     ";joinReferences:", joined(other->Columns, ",")});
      add(name, concat({"[]", structOf(other->ReferencedTable)}), tag,
          concat({"through ", own->Table, " (", own->Name, ", ", other->Name, ")"}));
    }
    return std::move(out_);
  }

 private:
  std::string structOf(std::string_view table) const {
    return idiomaticStructName(table, options_);
  }
  // The table's name in Go's camel case as it is written, never renamed or
  // made singular: the name of a field that holds many of its rows.
  std::string tableWords(std::string_view table) const {
    std::string words = idiomaticStructName(table, TeamOptions{});
    return isExportedGoIdentifier(words) ? words : structOf(table);
  }
  std::string fieldOf(std::string_view table, std::string_view column) const {
    return idiomaticFieldName(table, column, options_);
  }
  std::string fieldsOf(std::string_view table, const std::vector<std::string>& columns) const {
    std::vector<std::string> fields;
    for (const std::string& column : columns) fields.push_back(fieldOf(table, column));
    return joined(fields, ",");
  }

  bool excluded(std::string_view table, std::string_view column) const {
    return excludesColumn(options_.Exclude, table, column);
  }

  // Why `key` gives no field, or empty when it gives one.
  std::string unusable(const ForeignKey& key) const {
    // The first failing check in this order gives the reason: schema, both models, column pairing,
    // Go names, then exclusion.
    if (key.ReferencedSchema != relations_.Schema) return "it lies in another schema";
    if (!relations_.hasModel(key.ReferencedTable)) {
      return key.ReferencedTable + " has no model here";
    }
    if (!relations_.hasModel(key.Table)) return key.Table + " has no model here";
    // Empty or unequal column lists would leave the per-index loop below without a partner column.
    if (key.Columns.empty() || key.Columns.size() != key.ReferencedColumns.size()) {
      return "its columns do not pair up";
    }
    for (const std::string* table : {&key.Table, &key.ReferencedTable}) {
      if (!isExportedGoIdentifier(structOf(*table)) || !mayHaveModel(*table)) {
        return *table + " gives no model";
      }
    }
    for (std::size_t i = 0; i < key.Columns.size(); ++i) {
      if (!isExportedGoIdentifier(fieldOf(key.Table, key.Columns[i])) ||
          !isExportedGoIdentifier(fieldOf(key.ReferencedTable, key.ReferencedColumns[i]))) {
        return "a column gives no Go name";
      }
      if (excluded(key.Table, key.Columns[i]) ||
          excluded(key.ReferencedTable, key.ReferencedColumns[i])) {
        return "a column is excluded";
      }
    }
    return {};
  }

  // The field name a belongs to of `key` gets: its single column's field
  // without the ID ending, when the column ends in a word "id" (user_id,
  // userId, userID; not uuid or paid), or the referenced struct's name.
  std::string belongsName(const ForeignKey& key) const {
    // The column "id" is shorter than three bytes and falls back to the struct name, as does any
    // field whose name is empty or not exported once the ending is cut.
    if (key.Columns.size() == 1 && endsInIdWord(key.Columns[0])) {
      std::string field = fieldOf(key.Table, key.Columns[0]);
      // The field spells the ending as the naming rules do: ID, or id
      // after camel case (writerId gives Writerid).
      if (field.size() > 2 && (field.ends_with("ID") || field.ends_with("id"))) {
        field.resize(field.size() - 2);
        if (isExportedGoIdentifier(field)) return field;
      }
    }
    return structOf(key.ReferencedTable);
  }

  static bool endsInIdWord(std::string_view column) {
    if (column.size() < 3) return false;
    const std::string_view end = column.substr(column.size() - 2);
    const char before = column[column.size() - 3];
    // A lower-case "id" counts only after "_"; "Id" or "ID" counts after "_", a lower-case letter
    // or a digit. So "v2Id" and "USER_ID" pass, while "UUID" fails.
    if (end == "id" || end == "ID" || end == "Id") {
      if (before == '_') return true;
      const bool lower_before =
          (before >= 'a' && before <= 'z') || (before >= '0' && before <= '9');
      return end != "id" && lower_before;
    }
    return false;
  }

  bool isUnique(const ForeignKey& key) const {
    std::vector<std::string> columns = key.Columns;
    // Sorted copies on both sides make the match ignore column order: (b, a) matches a unique key
    // on (a, b), but a wider unique key does not.
    std::ranges::sort(columns);
    return std::ranges::any_of(relations_.Keys.UniqueKeys, [&](const UniqueKey& unique) {
      if (unique.Table != key.Table) return false;
      std::vector<std::string> other = unique.Columns;
      std::ranges::sort(other);
      return other == columns;
    });
  }

  std::size_t keysBetween(std::string_view from, std::string_view to) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(relations_.Keys.ForeignKeys, [&](const ForeignKey& key) {
          // Counts every key in this schema, usable or not, between the two tables.
          return key.Table == from && key.ReferencedTable == to &&
                 key.ReferencedSchema == relations_.Schema;
        }));
  }

  // The pure join tables with an end at this table, as (the key to this
  // table, the key to the other end); both ways round for a table joined
  // to itself.
  std::vector<std::pair<const ForeignKey*, const ForeignKey*>> joinTables() const {
    std::vector<std::pair<const ForeignKey*, const ForeignKey*>> joins;
    const std::vector<ForeignKey>& keys = relations_.Keys.ForeignKeys;
    // Expects the keys of one table to sit next to each other. find_if ends the run of keys
    // sharing begin's table, and only a run of exactly two is checked as a join.
    for (auto begin = keys.begin(); begin != keys.end();) {
      auto end = std::find_if(begin, keys.end(),
                              [&](const ForeignKey& k) { return k.Table != begin->Table; });
      // begin moves past the run before the checks, so each continue goes on to the next run.
      const auto pair = begin;
      begin = end;
      if (end - pair != 2 || !isPureJoin(*pair, *(pair + 1))) continue;
      // Both conditions hold for a table joined to itself, which adds the pair both ways round.
      if (pair->ReferencedTable == table_) joins.emplace_back(&*pair, &*(pair + 1));
      if ((pair + 1)->ReferencedTable == table_) joins.emplace_back(&*(pair + 1), &*pair);
    }
    return joins;
  }

  bool isPureJoin(const ForeignKey& a, const ForeignKey& b) const {
    // Both keys must be usable, and the table and every column must be lower-case ASCII snake
    // case. The table must have no columns beyond the two keys', and a PRIMARY key of exactly
    // those columns. post_tags(post_id, tag_id) with that primary key qualifies; an added
    // created_at breaks the count.
    if (!unusable(a).empty() || !unusable(b).empty()) return false;
    const std::string& join = a.Table;
    if (!survivesGormNaming(join)) return false;
    std::vector<std::string> columns = a.Columns;
    columns.insert(columns.end(), b.Columns.begin(), b.Columns.end());
    if (!std::ranges::all_of(columns, survivesGormNaming)) return false;
    std::ranges::sort(columns);
    // Adjacent equal entries in the sorted list mean a column is shared by both keys.
    if (std::ranges::adjacent_find(columns) != columns.end()) return false;
    const auto count = relations_.Keys.ColumnCounts.find(join);
    if (count == relations_.Keys.ColumnCounts.end() || count->second != columns.size()) {
      return false;
    }
    return std::ranges::any_of(relations_.Keys.UniqueKeys, [&](const UniqueKey& key) {
      if (key.Table != join || key.Name != "PRIMARY") return false;
      std::vector<std::string> primary = key.Columns;
      std::ranges::sort(primary);
      return primary == columns;
    });
  }

  static std::string keyComment(const ForeignKey& key) {
    return concat({"foreign key ", key.Name, " (on delete ", key.DeleteRule, ", on update ",
                   key.UpdateRule, ")"});
  }

  void add(const std::string& base, std::string type, std::string tag, std::string comment) {
    std::string name = base;
    // Suffixes start at 2: a second Author becomes Author2 and a third Author3, each checked
    // against taken_.
    for (int n = 2; taken_.contains(name); ++n) name = base + std::to_string(n);
    taken_.insert(name);
    // The column form has no column to follow here, so association fields use the snake form in
    // its place. An empty json name gets no ",omitempty".
    const JsonTagForm form =
        options_.JsonTags == JsonTagForm::kColumn ? JsonTagForm::kSnake : options_.JsonTags;
    std::string json = jsonTagName(form, snakeCaseName(name), name);
    if (!json.empty()) json += ",omitempty";
    out_.Fields.push_back(ColumnField{.FieldName = name,
                                      .GormTag = std::move(tag),
                                      .JsonTag = std::move(json),
                                      .GoType = std::move(type),
                                      .Comment = std::move(comment)});
  }

  std::string_view table_;
  const EntryRelations& relations_;
  const TeamOptions& options_;
  std::set<std::string, std::less<>> taken_;
  Associations out_;
};

}  // namespace

bool EntryRelations::hasModel(std::string_view table) const {
  // Tables must be sorted for binary_search to find a table.
  return std::ranges::binary_search(Tables, table);
}

Associations idiomaticAssociations(std::string_view table,
                                   const std::vector<std::string>& field_names,
                                   const EntryRelations& relations, const TeamOptions& options) {
  // build moves out_, so each Builder gives exactly one result.
  return Builder(table, field_names, relations, options).build();
}

}  // namespace tabulon
