#include "model/idiomatic_text.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "model/go_comment.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// Control characters become spaces, and white space at either end goes, as
// gofmt drops it at the end and would read it at the start of a doc comment
// line as the start of a code block.
std::string commentText(std::string_view text) {
  std::string flat(text);
  for (char& c : flat) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  std::size_t begin = 0;
  while (begin < flat.size()) {
    std::size_t next = begin;
    if (wellFormedLength(flat, begin) == 0 || !isUnicodeWhiteSpace(decodeUtf8(flat, next))) break;
    begin = next;
  }
  std::size_t end = flat.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(flat[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    if (wellFormedLength(flat, start) != end - start ||
        !isUnicodeWhiteSpace(decodeUtf8(flat, pos))) {
      break;
    }
    end = start;
  }
  std::string out;
  appendCommentLine(out, std::string_view(flat).substr(begin, end - begin));
  return out;
}

// Code points, which is how gofmt measures a cell when aligning.
std::size_t width(std::string_view s) {
  return static_cast<std::size_t>(std::ranges::count_if(
      s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Beyond this many bytes of tag, a field's comment goes on its own line
// above it: beside the tag, gofmt would pad every commented field next to
// it to the tag's width, so one long default could multiply the file.
constexpr std::size_t kWidestTagBesideAComment = 256;

struct FieldLine {
  std::string name;
  std::string type;
  std::string tag;
  std::string comment;  // without "// "; empty: none
  bool comment_above = false;
};

void appendPadded(std::string& out, std::string_view cell, std::size_t column_width) {
  out += cell;
  out.append(column_width - width(cell), ' ');
}

bool commentBeside(const FieldLine& line) { return !line.comment.empty() && !line.comment_above; }

// The fields [begin, end), which gofmt aligns in columns: names and types
// across them all, and the tags of consecutive fields with a comment beside
// them. A field alone gets single spaces.
void appendSection(std::string& out, const std::vector<FieldLine>& lines, std::size_t begin,
                   std::size_t end) {
  std::size_t name_width = 0, type_width = 0;
  for (std::size_t i = begin; i < end; ++i) {
    name_width = std::max(name_width, width(lines[i].name) + 1);
    type_width = std::max(type_width, width(lines[i].type) + 1);
  }
  std::size_t tag_width = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const FieldLine& line = lines[i];
    if (!commentBeside(line)) {
      tag_width = 0;
    } else if (tag_width == 0) {
      for (std::size_t k = i; k < end && commentBeside(lines[k]); ++k) {
        tag_width = std::max(tag_width, width(lines[k].tag) + 1);
      }
    }
    if (line.comment_above) {
      out += "\t// ";
      out += line.comment;
      out += '\n';
    }
    out += '\t';
    appendPadded(out, line.name, name_width);
    appendPadded(out, line.type, type_width);
    if (commentBeside(line)) {
      appendPadded(out, line.tag, tag_width);
      out += "// ";
      out += line.comment;
    } else {
      out += line.tag;
    }
    out += '\n';
  }
}

// A comment on its own line ends gofmt's alignment: each field with its
// comment above starts a new section.
void appendFields(std::string& out, const std::vector<FieldLine>& lines) {
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i) {
    if (i == lines.size() || lines[i].comment_above) {
      appendSection(out, lines, begin, i);
      begin = i;
    }
  }
}

std::string tagLiteral(const ColumnField& field, bool json) {
  std::string tag = "`gorm:\"";
  appendTagValue(tag, field.GormTag);
  if (json) {
    tag += "\" json:\"";
    appendTagValue(tag, field.JsonTag);
  }
  tag += "\"`";
  return tag;
}

// Whether a field of type `type` names package time: time.Time,
// *time.Time, []time.Duration, never mytime.Stamp.
bool usesTime(std::string_view type) {
  while (type.starts_with('*') || type.starts_with("[]"))
    type.remove_prefix(type[0] == '*' ? 1 : 2);
  return type.starts_with("time.");
}

// The standard library's paths have no dot in their first element.
bool isStandardLibrary(std::string_view path) {
  return path.substr(0, path.find('/')).find('.') == std::string_view::npos;
}

// The import block as goimports groups it: the standard library first,
// then every other path, each group sorted; nothing when the file imports
// nothing.
void appendImports(std::string& out, const ModelTemplateData& d, std::string_view module_path,
                   bool handles) {
  // The module's own packages follow the standard library's group
  // whatever their paths look like.
  std::vector<std::string> standard, others;
  for (const std::string& path : d.Imports) {
    (isStandardLibrary(path) ? standard : others).push_back(path);
  }
  if (std::ranges::any_of(d.Columns, [](const ColumnField& f) { return usesTime(f.GoType); })) {
    standard.emplace_back("time");
  }
  if (handles) {
    others.push_back(std::string(module_path) + "/core");
    others.push_back(std::string(module_path) + "/core/svc");
    others.emplace_back(kGormImportPath);
  }
  if (standard.empty() && others.empty()) return;
  out += "import (\n";
  for (std::vector<std::string>* group : {&standard, &others}) {
    std::ranges::sort(*group);
    group->erase(std::unique(group->begin(), group->end()), group->end());
    if (group == &others && !standard.empty() && !others.empty()) out += '\n';
    for (const std::string& path : *group) {
      out += "\t\"";
      out += path;
      out += "\"\n";
    }
  }
  out += ")\n\n";
}

void appendStructDoc(std::string& out, const ModelTemplateData& d, std::string_view comment,
                     std::span<const std::string> notes) {
  // The struct's comment is a doc comment, which gofmt rewrites in part.
  out += "// ";
  out += d.StructName;
  out += " is a row of table ";
  out += docCommentText(d.TableName);
  out += ".\n";
  std::size_t start = 0;
  while (start <= comment.size()) {
    std::size_t end = comment.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = comment.size();
    const std::string line = docCommentText(commentText(comment.substr(start, end - start)));
    if (!line.empty()) {
      out += "// ";
      out += line;
      out += '\n';
    }
    start = end + 1;
  }
  for (const std::string& note : notes) {
    const std::string line = docCommentText(commentText(note));
    if (!line.empty()) out += "// " + line + "\n";
  }
}

}  // namespace

std::string renderIdiomaticFile(const ModelTemplateData& d, std::string_view table_comment,
                                std::string_view module_path, const TeamOptions& options,
                                std::span<const ColumnField> associations,
                                std::span<const std::string> notes) {
  std::string out;
  out.reserve(1536 + d.Columns.size() * 128);
  const std::string& name = d.StructName;
  out += kGeneratedMark;
  out += "\npackage ";
  out += d.PackageName;
  out += "\n\n";
  appendImports(out, d, module_path, options.Handles);
  appendStructDoc(out, d, table_comment, notes);

  std::vector<FieldLine> lines;
  lines.reserve(d.Columns.size() + associations.size());
  const auto addLine = [&](const ColumnField& f) {
    // A field left out of JSON says so under any form, "none" too.
    const bool json = options.JsonTags != JsonTagForm::kNone || f.JsonTag == "-";
    FieldLine line{f.FieldName, f.GoType, tagLiteral(f, json), commentText(f.Comment)};
    line.comment_above = !line.comment.empty() && line.tag.size() > kWidestTagBesideAComment;
    lines.push_back(std::move(line));
  };
  for (const ColumnField& f : d.Columns) addLine(f);
  for (const ColumnField& f : associations) addLine(f);
  out += "type " + name + " struct {\n";
  appendFields(out, lines);
  out += "}\n\n";

  out += "// TableName returns the name of the table that GORM reads and writes for " + name +
         ".\nfunc (" + name + ") TableName() string {\n\treturn \"" + d.TableName + "\"\n}\n";
  if (!options.Handles) return out;
  out += "\n// " + name + "Config names the database and the table of " + name + ".\ntype " + name +
         "Config struct {\n\tDb    string\n\tTable string\n}\n\n";
  out += "// Get" + name + "Config returns the database and the table of " + name + ".\nfunc Get" +
         name + "Config() " + name + "Config {\n\treturn " + name + "Config{\n\t\tDb:    core." +
         d.Const + ",\n\t\tTable: \"" + d.TableName + "\",\n\t}\n}\n\n";
  out += "// New" + name + "Model returns a GORM handle on the table of " + name + ".\nfunc New" +
         name + "Model() *gorm.DB {\n\treturn svc.NewDb(Get" + name + "Config().Db).Table(Get" +
         name + "Config().Table)\n}\n";
  return out;
}

}  // namespace tabulon
