#include "model/model_text.hpp"

#include <string_view>

#include "model/go_comment.hpp"

namespace tabulon {
namespace {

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
  out.append("package ");
  out.append(d.PackageName);
  out.append("\n\nimport (\n");
  for (const std::string& path : d.Imports) {
    out.append("\t\"");
    out.append(path);
    out.append("\"\n");
  }
  out.append(")\n\n// ");
  out.append(name);
  out.append(" ");
  out.append(d.TableName);
  out.append("表的Model\ntype ");
  out.append(name);
  out.append(" struct {\n");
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

std::vector<std::string> packageLevelNames(const ModelTemplateData& data) {
  const std::string& name = data.StructName;
  return {name, name + "Config", "Get" + name + "Config", "New" + name + "Model"};
}

}  // namespace tabulon
