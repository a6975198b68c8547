#include "model/classic_text.hpp"

#include <cstddef>
#include <string_view>

#include "model/go_comment.hpp"

namespace tabulon {
namespace {

// The model file as it is written, with placeholders "${key}" that render
// fills in. The lines inside start with tab characters, as gofmt writes them.
constexpr std::string_view kModelTemplate = R"(package ${package}

import (
${imports})

// ${struct} ${table}表的Model
type ${struct} struct {
${fields}}

// 配置信息
type ${struct}Config struct {
	Db    string
	Table string
}

// 获取配置
func Get${struct}Config() ${struct}Config {
	return ${struct}Config{
		Db:    core.${const},
		Table: "${table}",
	}
}

// 创建新的Model实例
func New${struct}Model() *gorm.DB {
	return svc.NewDb(Get${struct}Config().Db).Table(Get${struct}Config().Table)
}
)";

// One line of the import block, and one field of the model struct; the
// comment, when there is one, takes its "// " along.
constexpr std::string_view kImportTemplate = R"(	"${path}"
)";
constexpr std::string_view kFieldTemplate =
    R"(	${field} ${type} `gorm:"${gorm}" json:"${json}"` ${comment}
)";

// The fixed text of `tmpl` between its placeholders number `index - 1` and
// `index` (from the start for index 0).
constexpr std::string_view literalPiece(std::string_view tmpl, std::size_t index) {
  for (; index > 0; --index) tmpl.remove_prefix(tmpl.find('}', tmpl.find("${")) + 1);
  return tmpl.substr(0, tmpl.find("${"));
}

// The fixed pieces of a model file up to its struct line, taken from the
// template so that isGeneratedModel cannot drift apart from the renderer.
constexpr std::string_view kPackageClause = literalPiece(kModelTemplate, 0);
constexpr std::string_view kImportsOpen = literalPiece(kModelTemplate, 1);
constexpr std::string_view kImportsClose = literalPiece(kModelTemplate, 2);
constexpr std::string_view kModelComment = literalPiece(kModelTemplate, 4);
constexpr std::string_view kStructOpen = literalPiece(kModelTemplate, 5);
constexpr std::string_view kImportStart = literalPiece(kImportTemplate, 0);
constexpr std::string_view kImportEnd = literalPiece(kImportTemplate, 1);
// isGeneratedModel reads "<struct> <table>" between these two pieces.
static_assert(literalPiece(kModelTemplate, 3) == " ");

// Appends `tmpl` with each placeholder replaced by what `expand` appends
// for its key. Values are not scanned again, so a "${" in them stays text.
template <typename Expand>
void fill(std::string& out, std::string_view tmpl, const Expand& expand) {
  for (std::size_t open = tmpl.find("${"); open != std::string_view::npos; open = tmpl.find("${")) {
    const std::size_t close = tmpl.find('}', open);
    out.append(tmpl.substr(0, open));
    expand(tmpl.substr(open + 2, close - open - 2));
    tmpl.remove_prefix(close + 1);
  }
  out.append(tmpl);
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

void appendField(std::string& out, const ColumnField& f) {
  fill(out, kFieldTemplate, [&](std::string_view key) {
    if (key == "field") out.append(f.FieldName);
    if (key == "type") out.append(f.GoType);
    if (key == "gorm") appendTagValue(out, f.GormTag);
    if (key == "json") appendTagValue(out, f.JsonTag);
    if (key == "comment" && !f.Comment.empty()) {
      out.append("// ");
      appendComment(out, f.Comment);
    }
  });
}

void render(std::string& out, const ModelTemplateData& d) {
  fill(out, kModelTemplate, [&](std::string_view key) {
    if (key == "package") out.append(d.PackageName);
    if (key == "struct") out.append(d.StructName);
    if (key == "table") out.append(d.TableName);
    if (key == "const") out.append(d.Const);
    if (key == "imports") {
      for (const std::string& path : d.Imports) {
        fill(out, kImportTemplate, [&](std::string_view) { out.append(path); });
      }
    }
    if (key == "fields") {
      for (const ColumnField& f : d.Columns) appendField(out, f);
    }
  });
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

}  // namespace tabulon
