// Fuzzes the way from column metadata to file text: a table name and column
// records in, the model file's text out, in every style. Every file a style
// renders is well-formed UTF-8 without NUL bytes or byte-order marks, is
// recognised by its style from its first recognitionBytes(), declares the
// names the style says it declares, and has one field line per column, in
// order, whose struct tag is one raw literal and whose gorm tag, read by
// GORM's splitting rule, gives back the column's name and no setting twice.
// The classic text is checked further: for every model that passes
// checkModelSafety the text must keep the template's shape line by line:
// comments stay comments (what Go cannot read in them replaced by U+FFFD),
// each struct tag is one raw literal whose values read back unchanged, the
// gorm tag read by GORM's splitting rule gives back the column name and the
// whole default, every field is exported and has a name of its own, the
// table name stays inside one string literal, and there is no line the
// template does not have. The file is well-formed UTF-8 without NUL bytes
// or byte-order marks, and the file name never holds a path separator.
//
// Input layout: records separated by 0x1E, fields by 0x1F. The first record
// is the table name; every later record is one column: name, data type,
// IS_NULLABLE, COLUMN_KEY, EXTRA, comment and, when a seventh field is
// present, the default (absent means NULL).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <set>

#include "fuzz_check.hpp"
#include "model/classic_template_data.hpp"
#include "model/classic_text.hpp"
#include "model/file_name.hpp"
#include "model/go_names.hpp"
#include "model/model_safety.hpp"
#include "model/model_style.hpp"
#include "model/template_data.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace {

using tabulon::ColumnField;
using tabulon::ColumnInfo;
using tabulon::ModelTemplateData;
using tabulon::fuzz::require;

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = s.find(separator); at != std::string_view::npos;
       at = s.find(separator, start)) {
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

ColumnInfo columnFrom(std::string_view record) {
  const auto fields = split(record, '\x1F');
  auto field = [&](std::size_t i) {
    return i < fields.size() ? std::string(fields[i]) : std::string();
  };
  ColumnInfo col;
  col.ColumnName = field(0);
  col.DataType = field(1);
  col.IsNullable = field(2);
  col.ColumnKey = field(3);
  col.Extra = field(4);
  col.ColumnComment = field(5);
  col.ColumnDefault.Valid = fields.size() > 6;
  col.ColumnDefault.String = field(6);
  return col;
}

// Reads one key:"value" pair after `pos` the way reflect.StructTag does and
// returns the unquoted value; fails the run when the tag is malformed.
std::string readTagValue(std::string_view tag, std::size_t& pos, std::string_view key) {
  while (pos < tag.size() && tag[pos] == ' ') ++pos;
  require(tag.substr(pos, key.size() + 2) == std::string(key) + ":\"", "tag key in place", tag);
  pos += key.size() + 2;
  std::string value;
  for (;;) {
    require(pos < tag.size(), "tag value is closed", tag);
    const char c = tag[pos++];
    if (c == '"') return value;
    if (c == '\\') {
      require(pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\\'), "tag escape", tag);
      value += tag[pos++];
      continue;
    }
    value += c;
  }
}

// `text` as the comment lines must show it: each CR LF pair turned into LF,
// each NUL, byte-order mark and byte of malformed UTF-8 into U+FFFD, and the
// "+" of a line that starts with the word "+build" into U+FFFD too.
std::string asCommentShowsIt(std::string_view text) {
  std::string readable;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = tabulon::decodeUtf8(text, pos);
    const bool broken = pos - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80;
    if (broken || c == 0 || c == 0xFEFF) {
      tabulon::appendUtf8(readable, tabulon::kReplacementChar);
    } else {
      readable.append(text.substr(start, pos - start));
    }
  }
  std::string out;
  bool first = true;
  for (const std::string_view line : split(readable, '\n')) {
    if (!first) out += '\n';
    first = false;
    std::size_t pos = 0;
    while (pos < line.size()) {
      std::size_t next = pos;
      if (!tabulon::isUnicodeWhiteSpace(tabulon::decodeUtf8(line, next))) break;
      pos = next;
    }
    std::size_t after = pos + 6;
    const bool constraint =
        line.substr(pos, 6) == "+build" &&
        (after == line.size() || tabulon::isUnicodeWhiteSpace(tabulon::decodeUtf8(line, after)));
    out.append(line.substr(0, pos));
    out.append(constraint ? "\uFFFD" : "");
    out.append(line.substr(constraint ? pos + 1 : pos));
  }
  return out;
}

// The settings of a gorm tag by GORM's rule: cut at every ";", a piece that
// ends in a backslash joined to the next (the backslash gives way to the
// ";"), each setting a name up to the first ":" and a value. Fails the run
// when a name comes twice or the tag ends in a backslash.
std::vector<std::pair<std::string, std::string>> gormSettings(std::string_view tag) {
  const std::vector<std::string_view> pieces = split(tag, ';');
  std::vector<std::pair<std::string, std::string>> settings;
  std::set<std::string> names;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string piece(pieces[i]);
    while (!piece.empty() && piece.back() == '\\') {
      require(i + 1 < pieces.size(), "the gorm tag does not end in a backslash", tag);
      piece.back() = ';';
      piece += pieces[++i];
    }
    const std::size_t colon = piece.find(':');
    std::string name = piece.substr(0, colon);
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    require(names.insert(name).second, "no gorm setting comes twice", tag);
    settings.emplace_back(name, colon == std::string::npos ? "" : piece.substr(colon + 1));
  }
  return settings;
}

class LineReader {
 public:
  explicit LineReader(std::string_view text) : lines_(split(text, '\n')) {
    require(text.ends_with('\n'), "file ends with a line feed", text);
    lines_.pop_back();
  }
  std::string_view next() {
    require(at_ < lines_.size(), "file has every template line");
    return lines_[at_++];
  }
  void expect(std::string_view want) { require(next() == want, "template line", want); }
  bool done() const { return at_ == lines_.size(); }

 private:
  std::vector<std::string_view> lines_;
  std::size_t at_ = 0;
};

void checkFieldLines(LineReader& lines, const ColumnField& f, const ColumnInfo& col) {
  const std::string_view line = lines.next();
  const std::string head = "\t" + f.FieldName + " " + f.GoType + " `";
  require(line.starts_with(head), "field line begins with name and type", line);
  const std::size_t tag_end = line.find('`', head.size());
  require(tag_end != std::string_view::npos, "the struct tag closes on its line", line);
  const std::string_view tag = line.substr(head.size(), tag_end - head.size());
  std::size_t pos = 0;
  const std::string gorm = readTagValue(tag, pos, "gorm");
  require(gorm == f.GormTag, "gorm tag reads back", line);
  require(readTagValue(tag, pos, "json") == f.JsonTag, "json tag reads back", line);
  require(pos == tag.size(), "nothing else in the tag", line);
  const bool has_default = col.ColumnDefault.Valid && !col.ColumnDefault.String.empty();
  for (const auto& [name, value] : gormSettings(gorm)) {
    if (name == "COLUMN") {
      require(value == col.ColumnName, "GORM reads the column name", line);
    } else if (name == "DEFAULT") {
      require(has_default && value == col.ColumnDefault.String, "GORM reads the whole default",
              line);
    } else {
      require(name == "PRIMARY_KEY" || name == "AUTO_INCREMENT" || name == "NOT NULL",
              "no setting but the column's own", line);
    }
  }

  const std::string_view rest = line.substr(tag_end + 1);
  if (f.Comment.empty()) {
    require(rest == " ", "a field without comment ends with one space", line);
    return;
  }
  require(rest.starts_with(" // "), "the comment starts as a line comment", line);
  std::string comment(rest.substr(4));
  const std::string want = asCommentShowsIt(f.Comment);
  for (std::size_t breaks = 0; breaks < split(want, '\n').size() - 1; ++breaks) {
    const std::string_view more = lines.next();
    require(more.starts_with("\t// "), "every comment line is a comment", more);
    comment += "\n";
    comment += more.substr(4);
  }
  require(comment == want, "the comment reads back", line);
}

void checkShape(const std::string& text, const ModelTemplateData& d,
                const std::vector<ColumnInfo>& columns, bool uses_time) {
  const std::string& s = d.StructName;
  const std::string& t = d.TableName;
  LineReader lines(text);
  lines.expect("package model");
  lines.expect("");
  lines.expect("import (");
  lines.expect("\t\"example/app/core\"");
  lines.expect("\t\"example/app/core/svc\"");
  lines.expect("\t\"gorm.io/gorm\"");
  if (uses_time) lines.expect("\t\"time\"");
  lines.expect(")");
  lines.expect("");
  require(tabulon::isExportedGoIdentifier(s), "the struct is exported", s);
  lines.expect("// " + s + " " + t + "表的Model");
  lines.expect("type " + s + " struct {");
  std::set<std::string> fields;
  for (std::size_t i = 0; i < d.Columns.size(); ++i) {
    const ColumnField& f = d.Columns[i];
    require(tabulon::isExportedGoIdentifier(f.FieldName), "every field is exported", f.FieldName);
    require(fields.insert(f.FieldName).second, "every field has a name of its own", f.FieldName);
    checkFieldLines(lines, f, columns[i]);
  }
  lines.expect("}");
  lines.expect("");
  lines.expect("// 配置信息");
  lines.expect("type " + s + "Config struct {");
  lines.expect("\tDb    string");
  lines.expect("\tTable string");
  lines.expect("}");
  lines.expect("");
  lines.expect("// 获取配置");
  lines.expect("func Get" + s + "Config() " + s + "Config {");
  lines.expect("\treturn " + s + "Config{");
  lines.expect("\t\tDb:    core.AppDb,");
  require(t.find_first_of("\"\\") == std::string::npos, "the table literal stays one literal", t);
  lines.expect("\t\tTable: \"" + t + "\",");
  lines.expect("\t}");
  lines.expect("}");
  lines.expect("");
  lines.expect("// 创建新的Model实例");
  lines.expect("func New" + s + "Model() *gorm.DB {");
  lines.expect("\treturn svc.NewDb(Get" + s + "Config().Db).Table(Get" + s + "Config().Table)");
  lines.expect("}");
  require(lines.done(), "no line beyond the template's", text);
}

// What every style's file must hold, whatever the style.
void checkStyleFile(const tabulon::ModelStyle& style, const tabulon::RenderedModel& model,
                    const std::vector<ColumnInfo>& columns) {
  const std::string& text = model.Text;
  require(tabulon::isWellFormedUtf8(text), "the file is well-formed UTF-8", text);
  require(text.find('\0') == std::string::npos, "the file holds no NUL", text);
  require(text.find("\xEF\xBB\xBF") == std::string::npos, "the file holds no byte-order mark",
          text);
  require(style.recognises(std::string_view(text).substr(0, style.recognitionBytes())),
          "the style recognises its file", text);
  for (const std::string& name : style.declaredNames(model.StructName)) {
    require(text.find("\ntype " + name + " ") != std::string::npos ||
                text.find("\nfunc " + name + "(") != std::string::npos,
            "the file declares the style's names", name);
  }
  std::size_t field = 0;
  for (const std::string_view line : split(text, '\n')) {
    const std::size_t open = line.find(" `gorm:\"");
    // Comment lines may hold anything, a tag's text too.
    if (!line.starts_with('\t') || line.starts_with("\t//") || open == std::string_view::npos) {
      continue;
    }
    require(field < columns.size(), "one field line per column", line);
    const std::size_t close = line.find('`', open + 2);
    require(close != std::string_view::npos, "the struct tag closes on its line", line);
    const std::string_view tag = line.substr(open + 2, close - open - 2);
    std::size_t pos = 0;
    const std::string gorm = readTagValue(tag, pos, "gorm");
    readTagValue(tag, pos, "json");
    require(pos == tag.size(), "nothing else in the tag", line);
    bool named = false;
    for (const auto& [name, value] : gormSettings(gorm)) {
      if (name == "COLUMN") named = value == columns[field].ColumnName;
    }
    require(named, "GORM reads the column name", line);
    ++field;
  }
  require(field == columns.size(), "one field line per column", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = split(tabulon::fuzz::asText(data, size), '\x1E');
  const std::string table(records[0]);
  std::vector<ColumnInfo> columns;
  for (std::size_t i = 1; i < records.size(); ++i) columns.push_back(columnFrom(records[i]));

  const tabulon::ModelTarget target{
      .PackageName = "model", .ModulePath = "example/app", .Const = "AppDb"};
  const ModelTemplateData model = tabulon::prepareTemplateData(table, columns, target);
  const std::string text = tabulon::renderModelFile(model);
  for (const tabulon::ModelStyle* style : tabulon::modelStyles()) {
    const auto rendered = style->render(table, {.Columns = columns}, target);
    if (rendered) checkStyleFile(*style, *rendered, columns);
  }
  if (!tabulon::checkModelSafety(model, columns)) return 0;

  // A table whose name gives no file name fails; every other file name is
  // one name of the entry's directory.
  if (const auto file = tabulon::modelFileName(table)) {
    require(file->find('/') == std::string::npos, "the file name holds no slash", table);
    require(file->find('\0') == std::string::npos, "the file name holds no NUL", table);
    require(file->ends_with(".go") && file->size() > 3, "the file name is a .go name", table);
  }

  bool uses_time = false;
  for (const ColumnField& f : model.Columns) uses_time = uses_time || f.GoType == "time.Time";
  checkShape(text, model, columns, uses_time);
  require(tabulon::isWellFormedUtf8(text), "the file is well-formed UTF-8", text);
  require(text.find('\0') == std::string::npos, "the file holds no NUL", text);
  require(text.find("\xEF\xBB\xBF") == std::string::npos, "the file holds no byte-order mark",
          text);
  return 0;
}
