/*
 * Reads the primary, unique and foreign keys and the per-table column counts of one schema from a
 * single three-part statement. Each row's first value routes it: "C" rows fill the column counts
 * at once, "R" rows are kept in a map by table and constraint, and "K" rows are collected as key
 * columns. After the read, the key columns are sorted by table, constraint and position and
 * grouped per constraint. A group becomes a foreign key when its first column references a table,
 * an "R" row exists for it, and every column references the same schema and table; it becomes a
 * unique key when it neither references nor has an "R" row, and is dropped otherwise.
 */
#include "schema/schema_keys.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

namespace tabulon {

// Each branch pads to ten values so the UNION ALL lines up: "K" rows use values 2 to 8, "R" rows
// values 2, 3, 7, 9 and 10, and "C" rows values 2 and 5.
const std::string_view kSchemaKeysQuery =
    "SELECT 'K', TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION, "
    "REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME, NULL, NULL "
    "FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = ? "
    "UNION ALL "
    "SELECT 'R', TABLE_NAME, CONSTRAINT_NAME, NULL, NULL, NULL, REFERENCED_TABLE_NAME, NULL, "
    "UPDATE_RULE, DELETE_RULE "
    "FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = ? "
    "UNION ALL "
    "SELECT 'C', TABLE_NAME, NULL, NULL, COUNT(*), NULL, NULL, NULL, NULL, NULL "
    "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? GROUP BY TABLE_NAME";

namespace {

// Every row has this many values, whichever branch it comes from.
constexpr std::size_t kValues = 10;

// One key column as KEY_COLUMN_USAGE gives it.
struct KeyColumn {
  std::string table = {}, constraint = {}, column = {};
  long long position = 0;
  bool referencing = false;  // REFERENCED_TABLE_NAME is set
  std::string referenced_schema = {}, referenced_table = {}, referenced_column = {};
};

struct Rules {
  std::string referenced_table, update_rule, delete_rule;
};

// The index is zero-based and the message counts from one, so missing(2) names value 3, the
// constraint name.
Error missing(std::size_t index) {
  return Error{"the key query gave NULL in value " + std::to_string(index + 1) +
               " where a name belongs"};
}

// The whole text must be a number: "12a" and empty text fail, while "-3" parses and is left to the
// caller to reject.
bool readNumber(std::string_view text, long long& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<SchemaKeys> readSchemaKeys(Database& db, std::string_view db_name) {
  // One binding per placeholder, one per branch of the query.
  const std::array<std::string_view, 3> params = {db_name, db_name, db_name};
  std::vector<KeyColumn> key_columns;
  // "R" rows may arrive before or after the "K" rows they match, so they are kept until every row
  // is read.
  std::map<std::pair<std::string, std::string>, Rules> rules;  // by table and constraint
  SchemaKeys keys;
  auto read = db.queryWithParams(kSchemaKeysQuery, params, [&](Row row) -> Result<void> {
    if (row.size() != kValues) return fail("the key query gave an unexpected number of values");
    const auto text = [&](std::size_t i) { return row[i] ? std::string(*row[i]) : std::string(); };
    // Every row needs its kind and table name, whatever its kind.
    for (std::size_t i : {0u, 1u}) {
      if (!row[i]) return std::unexpected(missing(i));
    }
    const std::string_view kind = *row[0];
    if (kind == "C") {
      long long count = 0;
      // A count must be present, wholly numeric and not negative.
      if (!row[4] || !readNumber(*row[4], count) || count < 0) {
        return fail("the key query gave no column count for table " + text(1));
      }
      // GROUP BY TABLE_NAME gives one row per table; a repeated table name would overwrite the
      // earlier count.
      keys.ColumnCounts[text(1)] = static_cast<std::size_t>(count);
      return {};
    }
    // Both "R" and "K" rows need the constraint name, so it is checked only once "C" rows are
    // handled.
    if (!row[2]) return std::unexpected(missing(2));
    if (kind == "R") {
      rules[{text(1), text(2)}] = Rules{text(6), text(8), text(9)};
      return {};
    }
    // Any kind other than "C" or "R" is read as a key column, which needs a column name and a
    // position.
    for (std::size_t i : {3u, 4u}) {
      if (!row[i]) return std::unexpected(missing(i));
    }
    KeyColumn column{.table = text(1), .constraint = text(2), .column = text(3)};
    if (!readNumber(*row[4], column.position)) {
      return fail("the key query gave no key position for column " + column.column);
    }
    column.referencing = row[6].has_value();
    // A referencing column also needs its schema (value 6) and column (value 8); when both are
    // missing, the error names value 6.
    if (column.referencing && (!row[5] || !row[7])) return std::unexpected(missing(row[5] ? 7 : 5));
    column.referenced_schema = text(5);
    column.referenced_table = text(6);
    column.referenced_column = text(7);
    key_columns.push_back(std::move(column));
    return {};
  });
  if (!read) return std::unexpected(read.error());

  // Sorting brings each constraint's columns together in key order and orders the keys by table,
  // then name, in byte order, whatever order the rows came in.
  std::ranges::sort(key_columns, {},
                    [](const KeyColumn& c) { return std::tie(c.table, c.constraint, c.position); });
  for (std::size_t i = 0; i < key_columns.size();) {
    std::size_t end = i;
    // A group is the run of columns that share both table and constraint name.
    while (end < key_columns.size() && key_columns[end].table == key_columns[i].table &&
           key_columns[end].constraint == key_columns[i].constraint) {
      ++end;
    }
    const KeyColumn& first = key_columns[i];
    const auto rule = rules.find({first.table, first.constraint});
    // The group's first column, the lowest position, decides whether it is read as a foreign key.
    if (first.referencing) {
      // A foreign key whose constraint row is missing is not trusted.
      if (rule != rules.end()) {
        ForeignKey key{.Table = first.table,
                       .Name = first.constraint,
                       .ReferencedSchema = first.referenced_schema,
                       .ReferencedTable = first.referenced_table,
                       .UpdateRule = rule->second.update_rule,
                       .DeleteRule = rule->second.delete_rule};
        bool whole = true;
        for (std::size_t k = i; k < end; ++k) {
          const KeyColumn& c = key_columns[k];
          // One column that does not reference, or references another schema or table, leaves the
          // whole key out.
          whole = whole && c.referencing && c.referenced_table == first.referenced_table &&
                  c.referenced_schema == first.referenced_schema;
          key.Columns.push_back(c.column);
          key.ReferencedColumns.push_back(c.referenced_column);
        }
        if (whole) keys.ForeignKeys.push_back(std::move(key));
      }
    } else if (rule == rules.end()) {
      // Reached only when no "R" row names the constraint; a non-referencing group that has one
      // matches neither kind and is dropped.
      UniqueKey key{.Table = first.table, .Name = first.constraint};
      for (std::size_t k = i; k < end; ++k) key.Columns.push_back(key_columns[k].column);
      keys.UniqueKeys.push_back(std::move(key));
    }
    i = end;
  }
  return keys;
}

}  // namespace tabulon
