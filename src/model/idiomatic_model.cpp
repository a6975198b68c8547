#include "model/idiomatic_model.hpp"

#include <algorithm>

#include "model/column_extra.hpp"
#include "model/gorm_setting.hpp"
#include "model/idiomatic_names.hpp"
#include "model/idiomatic_relations.hpp"
#include "model/json_name.hpp"
#include "model/names.hpp"
#include "model/team_key_match.hpp"
#include "model/type_override.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

using Kind = ColumnDefaultValue::Kind;

// An integer strconv.ParseInt or ParseUint reads in base 0 as written: no
// sign for unsigned, no leading zero (which would mean octal).
bool isPlainInteger(std::string_view s, bool allow_minus) {
  if (allow_minus && s.starts_with('-')) s.remove_prefix(1);
  if (s.empty() || s.size() > 20) return false;
  if (s.size() > 1 && s[0] == '0') return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal number strconv.ParseFloat reads as written.
bool isPlainFloat(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  bool digits = false, dot = false, exponent = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent && i + 1 < s.size()) {
      exponent = true;
      if (s[i + 1] == '-' || s[i + 1] == '+') ++i;
    } else {
      return false;
    }
  }
  return digits && !s.ends_with('e') && !s.ends_with('E');
}

bool startsOrEndsWithSpace(std::string_view s) {
  std::size_t pos = 0;
  if (isUnicodeWhiteSpace(decodeUtf8(s, pos))) return true;
  // The last code point starts at the last byte that is no continuation.
  std::size_t last = s.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80) --last;
  return isUnicodeWhiteSpace(decodeUtf8(s, last));
}

// Whether GORM's reading of a string default (white space and quotes
// trimmed from both ends, \" read as ") gives `s` back, and GORM quotes it
// when it writes it into SQL: it must not hold both parentheses or read
// "null" (GORM would paste it as SQL), nor a backslash (GORM doubles quotes
// but not backslashes), and the tag must hold it as it is.
bool isPlainText(std::string_view s) {
  if (s.empty() || !isWellFormedUtf8(s) || startsOrEndsWithSpace(s)) return false;
  if (s.starts_with('\'') || s.ends_with('\'') || s.starts_with('"') || s.ends_with('"')) {
    return false;
  }
  if (lowerCaseText(s) == "null") return false;
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '`' || c == '\\' || c == '(' || c == ')') return false;
  }
  return true;
}

// Whether a tag can carry `text` so that GORM reads it back unchanged: no
// backquote (the tag is a raw string), control character, byte-order mark
// or malformed UTF-8, no \" (GORM reads it as "), no trailing backslash.
bool fitsInTag(std::string_view text) {
  if (!isWellFormedUtf8(text) || text.find("\xEF\xBB\xBF") != std::string_view::npos) return false;
  if (text.find("\\\"") != std::string_view::npos || text.ends_with('\\')) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '`') return false;
  }
  return true;
}

// Appended piece by piece: GCC 12 at -O3 misreads "(" + text as an
// overlapping copy.
std::string parenthesized(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 2);
  out.append("(").append(sql).append(")");
  return out;
}

std::string literalDefault(const std::string& value, GoKind kind) {
  switch (kind) {
    case GoKind::kBool:
      if (value == "0") return "false";
      if (value == "1") return "true";
      return parenthesized(isPlainFloat(value) ? value : sqlStringLiteral(value));
    case GoKind::kInt:
    case GoKind::kUint:
      if (isPlainInteger(value, kind == GoKind::kInt)) return value;
      return parenthesized(isPlainFloat(value) ? value : sqlStringLiteral(value));
    case GoKind::kFloat:
      if (isPlainFloat(value)) return value;
      return parenthesized(sqlStringLiteral(value));
    case GoKind::kString:
      if (value.empty()) return "''";
      if (isPlainText(value)) return value;
      return parenthesized(sqlStringLiteral(value));
    case GoKind::kTime:
      return parenthesized(sqlStringLiteral(value));
    case GoKind::kBytes:
      return isPrefixedLiteral(value) ? value : sqlStringLiteral(value);
  }
  return value;
}

// The default as a reader of the model would write it in SQL.
std::string describedDefault(const ColumnDefaultValue& value, GoKind kind) {
  if (value.kind == Kind::kExpression) return value.Text;
  const bool number = kind != GoKind::kString && kind != GoKind::kTime && kind != GoKind::kBytes;
  if (number ? isPlainFloat(value.Text) : isPrefixedLiteral(value.Text)) return value.Text;
  return sqlStringLiteral(value.Text);
}

// The field's comment: the column's, then, for a nullable column with a
// default, that default, which the tag leaves out so that nil means NULL.
std::string fieldComment(const ColumnInfo& col, const ColumnDefaultValue& value, GoKind kind,
                         bool nullable) {
  std::string comment = col.ColumnComment;
  if (!nullable || (value.kind != Kind::kLiteral && value.kind != Kind::kExpression)) {
    return comment;
  }
  if (!comment.empty()) comment.append("; ");
  comment.append("default ").append(describedDefault(value, kind));
  comment.append(" when the field is omitted (`db.Omit`)");
  return comment;
}

}  // namespace

std::string idiomaticDefault(const ColumnDefaultValue& value, GoKind kind) {
  std::string text;
  switch (value.kind) {
    case Kind::kNone:
    case Kind::kNull:
      return {};
    case Kind::kLiteral:
      text = literalDefault(value.Text, kind);
      break;
    case Kind::kExpression: {
      if (!isSelfContainedExpression(value.Text)) return std::string(kServerDefault);
      const bool has_parentheses =
          value.Text.find('(') != std::string::npos && value.Text.find(')') != std::string::npos;
      text = has_parentheses ? value.Text : parenthesized(value.Text);
      break;
    }
  }
  return fitsInTag(text) ? text : std::string(kServerDefault);
}

std::string buildIdiomaticGormTag(const ColumnInfo& col, std::string_view field_name, GoKind kind,
                                  std::string_view default_text) {
  std::string tag = "column:";
  appendGormSettingValue(tag, col.ColumnName);
  const bool integer = kind == GoKind::kInt || kind == GoKind::kUint;
  if (col.ColumnKey == "PRI") tag += ";primaryKey";
  if (col.Extra.find("auto_increment") != std::string::npos) {
    tag += ";autoIncrement";
  } else if (col.ColumnKey == "PRI" && integer) {
    tag += ";autoIncrement:false";
  }
  if (col.IsNullable == "NO") tag += ";not null";
  if (!default_text.empty()) {
    tag += ";default:";
    appendGormSettingValue(tag, default_text);
  }
  if (isGeneratedColumn(col)) {
    tag += ";->";
  } else if (updatesOnWrite(col)) {
    tag += ";<-:create";
  }
  if (field_name == "CreatedAt") tag += ";autoCreateTime:false";
  if (field_name == "UpdatedAt") tag += ";autoUpdateTime:false";
  return tag;
}

IdiomaticModel prepareIdiomaticModel(std::string_view table_name, const TableDescription& table,
                                     const ModelTarget& target) {
  IdiomaticModel model;
  ModelTemplateData& data = model.Data;
  data.PackageName = target.PackageName;
  data.TableName = std::string(table_name);
  data.StructName = idiomaticStructName(table_name, target.Options);
  data.Const = target.Const;
  model.TableComment = table.Comment;

  data.Columns.reserve(table.Columns.size());
  model.CheckedColumns.reserve(table.Columns.size());
  for (const ColumnInfo& col : table.Columns) {
    if (excludesColumn(target.Options.Exclude, table_name, col.ColumnName)) {
      // The server must fill a column the model never writes.
      const ColumnDefaultValue value = readColumnDefault(col, table.Defaults);
      const bool server_fills = value.kind == Kind::kLiteral || value.kind == Kind::kExpression ||
                                col.Extra.find("auto_increment") != std::string::npos ||
                                isGeneratedColumn(col);
      if (col.IsNullable == "NO" && !server_fills) model.RequiredExcluded.push_back(col.ColumnName);
      ++model.ExcludedColumns;
      continue;
    }
    const GoFieldType type = idiomaticGoType(col);
    const TypeOverride* override = findTypeOverride(target.Options.Types, table_name, col);
    const ColumnDefaultValue value = readColumnDefault(col, table.Defaults);
    const bool nullable = col.IsNullable != "NO";
    const bool has_default = value.kind == Kind::kLiteral || value.kind == Kind::kExpression;
    // A nullable column's nil means NULL: with a default in the tag, GORM
    // would let the server's default replace it on Create and on Save. GORM
    // cannot read a default as a value of a type it does not know, so an
    // overridden field leaves its column's default to the server.
    std::string default_text;
    if (!nullable) {
      default_text = !override     ? idiomaticDefault(value, type.Kind)
                     : has_default ? std::string(kServerDefault)
                                   : std::string();
    }
    const bool pointer =
        type.Kind == GoKind::kBytes ? nullable && has_default : nullable || has_default;
    std::string go_type = override ? overrideFieldType(*override, nullable, has_default)
                                   : std::string(pointer ? "*" : "").append(type.Name);
    if (override && !override->Import.empty() &&
        std::ranges::find(data.Imports, override->Import) == data.Imports.end()) {
      data.Imports.push_back(override->Import);
    }

    std::string field_name = idiomaticFieldName(table_name, col.ColumnName, target.Options);
    ColumnField field{
        .FieldName = field_name,
        .GormTag = buildIdiomaticGormTag(col, field_name, type.Kind, default_text),
        .JsonTag = leavesOutOfJson(target.Options.Types, table_name, col)
                       ? std::string("-")
                       : jsonTagName(target.Options.JsonTags, col.ColumnName, field_name),
        .GoType = std::move(go_type),
        .Comment = fieldComment(col, value, type.Kind, nullable),
    };
    data.Columns.push_back(std::move(field));

    ColumnInfo checked = col;
    checked.ColumnDefault = {default_text, !default_text.empty()};
    model.CheckedColumns.push_back(std::move(checked));
  }
  if (target.Options.Relations && target.Relations) {
    std::vector<std::string> field_names;
    for (const ColumnField& field : data.Columns) field_names.push_back(field.FieldName);
    Associations associations =
        idiomaticAssociations(table_name, field_names, *target.Relations, target.Options);
    model.Associations = std::move(associations.Fields);
    model.Notes = std::move(associations.Notes);
  }
  return model;
}

}  // namespace tabulon
