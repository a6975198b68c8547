#include "model/model_text.hpp"

#include <string_view>

#include "text/unicode.hpp"
#include "text/utf8.hpp"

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

// Tag values sit between double quotes inside a raw string literal; escaping
// a quote and a backslash makes reflect.StructTag.Get return the text as is.
// Values without either are copied unchanged.
void appendTagValue(std::string& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '"' && value[i] != '\\') continue;
    out.append(value.substr(start, i - start));
    out.append("\\");
    start = i;
  }
  out.append(value.substr(start));
}

// Go refuses a NUL byte, a byte-order mark and malformed UTF-8 anywhere in a
// source file; each of them is written as U+FFFD. Everything else is copied.
void appendGoReadable(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = wellFormedLength(text, pos);
    const bool readable =
        length > 0 && text[pos] != '\0' && text.substr(pos, length) != "\xEF\xBB\xBF";
    if (readable) {
      out.append(text.substr(pos, length));
      pos += length;
    } else {
      appendUtf8(out, kReplacementChar);
      pos += length > 0 ? length : 1;
    }
  }
}

// go vet reads a line comment whose text starts, after white space, with
// the word "+build" as a build constraint out of place and fails the file.
// Returns where that "+" is in `line`, or npos.
std::size_t buildConstraintPlus(std::string_view line) {
  constexpr std::string_view kWord = "+build";
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t next = pos;
    if (!isUnicodeWhiteSpace(decodeUtf8(line, next))) break;
    pos = next;
  }
  if (!line.substr(pos).starts_with(kWord)) return std::string_view::npos;
  std::size_t after = pos + kWord.size();
  if (after < line.size() && !isUnicodeWhiteSpace(decodeUtf8(line, after))) {
    return std::string_view::npos;
  }
  return pos;
}

// One line of a comment, made readable to Go; a "+" that would make the
// line a build constraint is written as U+FFFD.
void appendCommentLine(std::string& out, std::string_view line) {
  const std::size_t start = out.size();
  appendGoReadable(out, line);
  const std::size_t plus = buildConstraintPlus(std::string_view(out).substr(start));
  if (plus != std::string_view::npos) out.replace(start + plus, 1, "\uFFFD");
}

// Every line of the comment must stay a comment line: a line break (with the
// carriage return before it, if any) continues the comment on the next line.
void appendComment(std::string& out, std::string_view comment) {
  std::size_t start = 0;
  for (std::size_t nl = comment.find('\n'); nl != std::string_view::npos;
       nl = comment.find('\n', start)) {
    const std::size_t end = (nl > start && comment[nl - 1] == '\r') ? nl - 1 : nl;
    appendCommentLine(out, comment.substr(start, end - start));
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
  const std::size_t package_end = text.find('\n');
  if (package_end == 0 || package_end == std::string_view::npos) return false;
  text.remove_prefix(package_end);
  if (!take(kImportsOpen)) return false;
  bool imports_gorm = false;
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
  return comment.size() > name.size() && comment.starts_with(name) && comment[name.size()] == ' ';
}

std::vector<std::string> packageLevelNames(const ModelTemplateData& data) {
  const std::string& name = data.StructName;
  return {name, name + "Config", "Get" + name + "Config", "New" + name + "Model"};
}

}  // namespace tabulon
