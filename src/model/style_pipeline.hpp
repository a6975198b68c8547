// The steps in which every style renders a model file, so that the styles
// differ only in what each step makes, never in how a file comes about.
#ifndef TABULON_MODEL_STYLE_PIPELINE_HPP_
#define TABULON_MODEL_STYLE_PIPELINE_HPP_

#include <string>
#include <string_view>

#include "error.hpp"
#include "model/model_style.hpp"
#include "model/template_data.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

// A style whose model of a table is a `Model`: render derives the model
// from the table's description (prepare), refuses it when it cannot be
// written as Go source (check), and writes its text (text). Nothing reaches
// the text that check has not seen.
template <typename Model>
class StylePipeline : public ModelStyle {
 public:
  Result<RenderedModel> render(std::string_view table_name, const TableDescription& table,
                               const ModelTarget& target) const final {
    const Model model = prepare(table_name, table, target);
    if (auto safe = check(model); !safe) return std::unexpected(safe.error());
    return RenderedModel{text(model, target), structName(model)};
  }

 protected:
  virtual Model prepare(std::string_view table_name, const TableDescription& table,
                        const ModelTarget& target) const = 0;
  [[nodiscard]] virtual Result<void> check(const Model& model) const = 0;
  virtual std::string text(const Model& model, const ModelTarget& target) const = 0;
  virtual const std::string& structName(const Model& model) const = 0;
};

}  // namespace tabulon

#endif  // TABULON_MODEL_STYLE_PIPELINE_HPP_
