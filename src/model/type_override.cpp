/*
 * Checks the Go type names an override may give and picks the override for a column.
 * overrideKeyKind sorts a key by its characters, overrideMatches compares it to the column with
 * that kind, and findTypeOverride and leavesOutOfJson scan the override list with both.
 * overrideFieldType then turns the chosen override into the field's type text.
 */
#include "model/type_override.hpp"

#include "model/go_names.hpp"
#include "model/team_key_match.hpp"
#include "text/unicode.hpp"

namespace tabulon {
namespace {

bool isAsciiIdentifier(std::string_view s) {
  // An empty name or one starting with a digit is never an identifier, so "9x" fails here before
  // the character loop.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (const char c : s) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  // A Go keyword such as "type" or the blank "_" alone cannot name a type, though every character
  // passed.
  return !isGoKeyword(s) && s != "_";
}

std::string_view withoutSlice(std::string_view type) {
  // Only one "[]" is removed: "[][]byte" leaves "[]byte", whose '[' then fails the identifier
  // check.
  if (type.starts_with("[]")) type.remove_prefix(2);
  return type;
}

}  // namespace

bool isOverrideGoType(std::string_view type) {
  const std::string_view name = withoutSlice(type);
  // Only the first dot splits: "a.b.C" gives selector "b.C", which fails because '.' is no
  // identifier character.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return isAsciiIdentifier(name);
  const std::string_view selector = name.substr(dot + 1);
  // The selector must start with an upper-case letter, as exported names do: "decimal.Decimal"
  // passes, "decimal.decimal" fails. selector[0] is reached only after isAsciiIdentifier has ruled
  // out an empty selector.
  return isAsciiIdentifier(name.substr(0, dot)) && isAsciiIdentifier(selector) &&
         selector[0] >= 'A' && selector[0] <= 'Z';
}

std::string_view goTypeQualifier(std::string_view type) {
  const std::string_view name = withoutSlice(type);
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

OverrideKeyKind overrideKeyKind(std::string_view key) {
  // "(" is tested before isColumnKey, so any key holding "(" counts as a column type, whatever
  // else it contains.
  if (key.find('(') != std::string_view::npos) return OverrideKeyKind::kColumnType;
  if (isColumnKey(key)) return OverrideKeyKind::kColumn;
  return OverrideKeyKind::kDataType;
}

bool overrideMatches(std::string_view key, std::string_view table_name, const ColumnInfo& col) {
  switch (overrideKeyKind(key)) {
    case OverrideKeyKind::kDataType:
      return lowerCaseText(key) == lowerCaseText(col.DataType);
    case OverrideKeyKind::kColumnType:
      return lowerCaseText(key) == lowerCaseText(col.ColumnType);
    case OverrideKeyKind::kColumn:
      return columnKeyMatches(key, table_name, col.ColumnName);
  }
  return false;
}

const TypeOverride* findTypeOverride(std::span<const TypeOverride> overrides,
                                     std::string_view table_name, const ColumnInfo& col) {
  const TypeOverride* by_type = nullptr;
  for (const TypeOverride& o : overrides) {
    // An override with no Go type never supplies a type, even when its key matches.
    if (o.Go.empty() || !overrideMatches(o.Key, table_name, col)) continue;
    // A matching column key wins at once, even over an earlier type key. With ["decimal"→A,
    // "orders.total"→B], orders.total gets B.
    if (overrideKeyKind(o.Key) == OverrideKeyKind::kColumn) return &o;
    if (!by_type) by_type = &o;
  }
  return by_type;
}

bool leavesOutOfJson(std::span<const TypeOverride> overrides, std::string_view table_name,
                     const ColumnInfo& col) {
  for (const TypeOverride& o : overrides) {
    // Only a column key can leave a field out of JSON; a type key with Json "-" is ignored here,
    // and Go may be empty.
    if (o.Json == "-" && overrideKeyKind(o.Key) == OverrideKeyKind::kColumn &&
        overrideMatches(o.Key, table_name, col)) {
      return true;
    }
  }
  return false;
}

std::string overrideFieldType(const TypeOverride& override, bool nullable, bool has_default) {
  if (nullable && !override.Nullable.empty()) return override.Nullable;
  // With Go "int64": a NOT NULL column without a default gets "int64", a nullable column or one
  // with a default gets "*int64".
  if (override.Go == "gorm.DeletedAt" || (!nullable && !has_default)) return override.Go;
  return "*" + override.Go;
}

}  // namespace tabulon
