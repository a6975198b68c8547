/*
 * Defines the classic model style as a StylePipeline over ClassicModel. prepare derives the
 * template data and keeps a pointer to the table's columns, check runs checkModelSafety on both,
 * text renders the data, and structName reads the name from it. classicStyle hands out one shared
 * instance.
 */
#include "model/classic_style.hpp"

#include <vector>

#include "model/classic_template_data.hpp"
#include "model/classic_text.hpp"
#include "model/model_safety.hpp"
#include "model/package_names.hpp"
#include "model/style_pipeline.hpp"

namespace tabulon {
namespace {

// Columns points into the TableDescription given to prepare, so a ClassicModel must not outlive
// that description.
struct ClassicModel {
  ModelTemplateData Data;
  // The description's columns, which Data was derived from.
  const std::vector<ColumnInfo>* Columns;
};

class ClassicStyle final : public StylePipeline<ClassicModel> {
 public:
  std::string_view name() const override { return kClassicStyleName; }
  ColumnDetail columnDetail() const override { return ColumnDetail::kClassic; }

  std::string structNameOf(std::string_view table_name, const ModelTarget&) const override {
    // The target is ignored. This gives the same name that prepareTemplateData stores in
    // Data.StructName, since both call classicStructName.
    return classicStructName(table_name);
  }
  std::vector<std::string> declaredNames(std::string_view struct_name) const override {
    return packageLevelNames(struct_name);
  }
  std::vector<std::string_view> structsDeclaring(std::string_view name) const override {
    // The call is qualified so the free function runs, not this member of the same name.
    return tabulon::structsDeclaring(name);
  }

  std::size_t recognitionBytes() const override { return kGeneratedModelHeadBytes; }
  bool recognises(std::string_view head) const override { return isGeneratedModel(head); }
  bool gofmtLayout() const override { return false; }
  bool copiesDefaults() const override { return true; }

 private:
  ClassicModel prepare(std::string_view table_name, const TableDescription& table,
                       const ModelTarget& target) const override {
    return {prepareTemplateData(table_name, table.Columns, target), &table.Columns};
  }
  Result<void> check(const ClassicModel& model) const override {
    return checkModelSafety(model.Data, *model.Columns);
  }
  std::string text(const ClassicModel& model, const ModelTarget&) const override {
    return renderModelFile(model.Data);
  }
  const std::string& structName(const ClassicModel& model) const override {
    return model.Data.StructName;
  }
};

}  // namespace

const ModelStyle& classicStyle() {
  // A function-local static is built on the first call and returned as the same object every time
  // after.
  static const ClassicStyle style;
  return style;
}

}  // namespace tabulon
