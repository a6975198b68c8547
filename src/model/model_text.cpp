/*
 * Builds the Go source of one table's model file from ModelTemplateData and recognises text of
 * that shape. render writes the package clause, import block, model comment and struct line from
 * the same constants that isGeneratedModel consumes, in order, from the front of a text. It then
 * writes one tagged field per column and the fixed configuration code. Field comments pass through
 * appendComment and tag values through appendTagValue, both appending to the one output string.
 */
#include "model/model_text.hpp"

#include <string_view>

#include "model/go_comment.hpp"

namespace tabulon {
namespace {

// The fixed pieces of a model file up to its struct line, shared by the
// renderer and by isGeneratedModel, so that the two cannot drift apart.
constexpr std::string_view kPackageClause = "package ";
constexpr std::string_view kImportsOpen = "\n\nimport (\n";
constexpr std::string_view kImportStart = "\t\"";
constexpr std::string_view kImportEnd = "\"\n";
constexpr std::string_view kImportsClose = ")\n\n// ";
constexpr std::string_view kModelComment = "表的Model\ntype ";
constexpr std::string_view kStructOpen = " struct {\n";

// Every line of the comment must stay a comment line: a line break (with the
// carriage return before it, if any) continues the comment on the next line.
void appendComment(std::string& out, std::string_view comment) {
  std::size_t start = 0;
  for (std::size_t nl = comment.find('\n'); nl != std::string_view::npos;
       nl = comment.find('\n', start)) {
    // A carriage return counts only when it comes just before a line feed; a lone one stays in the
    // line. For "a\r\nb", end stops at the "\r", so "a" is written, then "\n\t// ", then "b". A
    // trailing line feed leaves an empty last piece, which becomes an empty comment line.
    const std::size_t end = (nl > start && comment[nl - 1] == '\r') ? nl - 1 : nl;
    appendCommentLine(out, comment.substr(start, end - start));
    // The tab indents the continued comment to the level of the field lines.
    out.append("\n\t// ");
    start = nl + 1;
  }
  appendCommentLine(out, comment.substr(start));
}

void render(std::string& out, const ModelTemplateData& d) {
  const std::string_view name = d.StructName;
  out.append(kPackageClause);
  out.append(d.PackageName);
  out.append(kImportsOpen);
  for (const std::string& path : d.Imports) {
    out.append(kImportStart);
    out.append(path);
    out.append(kImportEnd);
  }
  // kImportsClose ends the block and opens the model comment, which reads "<struct> <table>"
  // followed by kModelComment, whose tail begins the type line.
  out.append(kImportsClose);
  out.append(name);
  out.append(" ");
  out.append(d.TableName);
  out.append(kModelComment);
  out.append(name);
  out.append(kStructOpen);
  for (const ColumnField& f : d.Columns) {
    out.append("\t");
    out.append(f.FieldName);
    out.append(" ");
    out.append(f.GoType);
    out.append(" `gorm:\"");
    appendTagValue(out, f.GormTag);
    out.append("\" json:\"");
    appendTagValue(out, f.JsonTag);
    // The space after the closing backquote is written even when there is no comment, so such a
    // field line ends in " \n".
    out.append("\"` ");
    if (!f.Comment.empty()) {
      out.append("// ");
      appendComment(out, f.Comment);
    }
    out.append("\n");
  }
  out.append("}\n\n// 配置信息\ntype ");
  out.append(name);
  out.append("Config struct {\n\tDb    string\n\tTable string\n}\n\n// 获取配置\nfunc Get");
  out.append(name);
  out.append("Config() ");
  out.append(name);
  out.append("Config {\n\treturn ");
  out.append(name);
  out.append("Config{\n\t\tDb:    core.");
  out.append(d.Const);
  out.append(",\n\t\tTable: \"");
  out.append(d.TableName);
  out.append("\",\n\t}\n}\n\n// 创建新的Model实例\nfunc New");
  out.append(name);
  out.append("Model() *gorm.DB {\n\treturn svc.NewDb(Get");
  out.append(name);
  out.append("Config().Db).Table(Get");
  out.append(name);
  out.append("Config().Table)\n}\n");
}

}  // namespace

std::string renderModelFile(const ModelTemplateData& data) {
  std::string text;
  // Most of a file is fixed text and one line per column.
  text.reserve(1024 + data.Columns.size() * 128);
  render(text, data);
  return text;
}

bool isGeneratedModel(std::string_view text) {
  const auto take = [&text](std::string_view piece) {
    if (!text.starts_with(piece)) return false;
    text.remove_prefix(piece.size());
    return true;
  };
  if (!take(kPackageClause)) return false;
  // The package name must be non-empty and end in a line feed. The line feed stays in text because
  // kImportsOpen begins with it.
  const std::size_t package_end = text.find('\n');
  if (package_end == 0 || package_end == std::string_view::npos) return false;
  text.remove_prefix(package_end);
  if (!take(kImportsOpen)) return false;
  bool imports_gorm = false;
  // Import lines are read until one lacks kImportStart. The text counts only if some path equals
  // kGormImportPath exactly, so an empty import block is rejected.
  while (take(kImportStart)) {
    const std::size_t end = text.find(kImportEnd);
    if (end == std::string_view::npos) return false;
    imports_gorm = imports_gorm || text.substr(0, end) == kGormImportPath;
    text.remove_prefix(end + kImportEnd.size());
  }
  if (!imports_gorm || !take(kImportsClose)) return false;
  // "<struct> <table>表的Model", then "type <struct> struct {".
  const std::size_t comment_end = text.find(kModelComment);
  if (comment_end == std::string_view::npos) return false;
  const std::string_view comment = text.substr(0, comment_end);
  text.remove_prefix(comment_end + kModelComment.size());
  const std::size_t name_end = text.find(kStructOpen);
  if (name_end == 0 || name_end == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, name_end);
  // The comment must start with the struct name and a space. "UserInfo user_info" with type
  // UserInfo passes, but the same comment over type Other fails. Nothing after the struct line is
  // read, so a prefix ending there is enough.
  return comment.size() > name.size() && comment.starts_with(name) && comment[name.size()] == ' ';
}

std::vector<std::string> packageLevelNames(const ModelTemplateData& data) {
  const std::string& name = data.StructName;
  // These are the same four names, in the same order, that packageLevelNames in package_names.cpp
  // derives from a bare struct name.
  return {name, name + "Config", "Get" + name + "Config", "New" + name + "Model"};
}

}  // namespace tabulon
