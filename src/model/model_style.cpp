#include "model/model_style.hpp"

#include <array>

#include "model/classic_text.hpp"
#include "model/idiomatic_model.hpp"
#include "model/idiomatic_text.hpp"
#include "model/model_safety.hpp"

namespace tabulon {
namespace {

class ClassicStyle final : public ModelStyle {
 public:
  std::string_view name() const override { return kClassicStyleName; }
  ColumnDetail columnDetail() const override { return ColumnDetail::kClassic; }

  Result<RenderedModel> render(std::string_view table_name, const TableDescription& table,
                               const ModelTarget& target) const override {
    const ModelTemplateData data = prepareTemplateData(table_name, table.Columns, target);
    if (auto safe = checkModelSafety(data, table.Columns); !safe) {
      return std::unexpected(safe.error());
    }
    return RenderedModel{renderModelFile(data), data.StructName};
  }

  bool recognises(std::string_view bytes) const override { return isGeneratedModel(bytes); }
};

class IdiomaticStyle final : public ModelStyle {
 public:
  std::string_view name() const override { return kIdiomaticStyleName; }
  ColumnDetail columnDetail() const override { return ColumnDetail::kFull; }

  Result<RenderedModel> render(std::string_view table_name, const TableDescription& table,
                               const ModelTarget& target) const override {
    const IdiomaticModel model = prepareIdiomaticModel(table_name, table, target);
    if (auto safe = checkModelSafety(model.Data, model.CheckedColumns); !safe) {
      return std::unexpected(safe.error());
    }
    // Rows are written back through this model, so every column must be one
    // GORM can name.
    if (auto writable = checkGormCanWriteColumns(model.CheckedColumns); !writable) {
      return std::unexpected(writable.error());
    }
    return RenderedModel{renderIdiomaticFile(model.Data, model.TableComment, target.ModulePath),
                         model.Data.StructName};
  }

  bool recognises(std::string_view bytes) const override {
    return bytes.starts_with(kGeneratedMark);
  }
};

const ClassicStyle kClassic;
const IdiomaticStyle kIdiomatic;
constexpr std::array<const ModelStyle*, 2> kStyles = {&kClassic, &kIdiomatic};

}  // namespace

std::span<const ModelStyle* const> modelStyles() { return kStyles; }

const ModelStyle* findModelStyle(std::string_view name) {
  if (name.empty()) return &kClassic;
  for (const ModelStyle* style : kStyles) {
    if (style->name() == name) return style;
  }
  return nullptr;
}

}  // namespace tabulon
