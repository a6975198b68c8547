// The ways of writing a model file, behind one interface, so that the run
// reads and writes every table the same way whatever style it asked for.
#ifndef TABULON_MODEL_MODEL_STYLE_HPP_
#define TABULON_MODEL_MODEL_STYLE_HPP_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "model/template_data.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

// One table's model file.
struct RenderedModel {
  std::string Text;
  // The struct name, from which every name the file declares in its package
  // derives (see packageLevelNames).
  std::string StructName;
};

class ModelStyle {
 public:
  virtual ~ModelStyle() = default;

  // The name the configuration selects the style by.
  virtual std::string_view name() const = 0;

  // The column query the style reads the table with.
  virtual ColumnDetail columnDetail() const = 0;

  // The complete model file of `table_name`, whose description was read
  // with columnDetail(). Fails as checkModelSafety does, when a name or a
  // default cannot be written as Go source.
  [[nodiscard]] virtual Result<RenderedModel> render(std::string_view table_name,
                                                     const TableDescription& table,
                                                     const ModelTarget& target) const = 0;

  // Whether `bytes` look like a file this style writes (used to tell stale
  // model files from the user's own files).
  virtual bool recognises(std::string_view bytes) const = 0;
};

// "classic": the original layout, byte for byte; the default.
inline constexpr std::string_view kClassicStyleName = "classic";
// "idiomatic": exact types, pointers for NULL and defaults, gofmt layout.
inline constexpr std::string_view kIdiomaticStyleName = "idiomatic";

// Every style, the classic one first.
std::span<const ModelStyle* const> modelStyles();

// The style called `name`; the classic style for the empty text; nullptr
// for any other text.
const ModelStyle* findModelStyle(std::string_view name);

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_STYLE_HPP_
