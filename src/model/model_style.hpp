// The ways of writing a model file, behind one interface, so that the run
// reads, writes and recognises every table's file the same way whatever
// style it asked for. Everything that differs between styles lives behind
// it: the column query, the model's names, types and imports, the text, the
// names a file declares in its package and how its files are recognised.
#ifndef TABULON_MODEL_MODEL_STYLE_HPP_
#define TABULON_MODEL_MODEL_STYLE_HPP_

#include <cstddef>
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
  // derives (see ModelStyle::declaredNames).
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
  // with columnDetail(). Every style renders in the same steps: the
  // description becomes the style's template data, the data is checked
  // (as checkModelSafety does, and more where the style needs it), and the
  // data becomes the text. Fails when a name or a default cannot be written
  // as Go source.
  [[nodiscard]] virtual Result<RenderedModel> render(std::string_view table_name,
                                                     const TableDescription& table,
                                                     const ModelTarget& target) const = 0;

  // The struct name render gives `table_name` under `target`, which the
  // table name and the target's options alone decide, so that the run can
  // tell what a table it has not read yet will declare.
  virtual std::string structNameOf(std::string_view table_name,
                                   const ModelTarget& target) const = 0;

  // The names a file of this style whose struct is `struct_name` declares
  // in its package.
  virtual std::vector<std::string> declaredNames(std::string_view struct_name) const = 0;

  // The struct names whose files in this style declare `name` (every struct
  // S for which declaredNames(S) holds `name`, and perhaps more), as views
  // into `name`.
  virtual std::vector<std::string_view> structsDeclaring(std::string_view name) const = 0;

  // How many bytes of a file's start recognises needs for every file this
  // style writes whose names and import paths together stay below it.
  virtual std::size_t recognitionBytes() const = 0;

  // Whether `head`, the start of a file (at least recognitionBytes() of it
  // when the file is that long), looks like a file this style writes; used
  // to tell stale model files from the user's own files.
  virtual bool recognises(std::string_view head) const = 0;

  // Whether every file is laid out exactly as gofmt lays it out.
  virtual bool gofmtLayout() const = 0;

  // Whether the gorm tag's "default:" holds the column's default exactly as
  // the database reports it (with only ";" escaped), rather than rewritten
  // into a form GORM reads as a value of the field's type.
  virtual bool copiesDefaults() const = 0;
};

// Every style, the classic one first.
std::span<const ModelStyle* const> modelStyles();

// How much of a file's start recognisesModel needs: the most any style
// needs.
std::size_t modelRecognitionBytes();

// Whether some style recognises `head`, the start of a file of at least
// modelRecognitionBytes() bytes when the file is that long.
bool recognisesModel(std::string_view head);

// The style called `name`; the classic style for the empty text; nullptr
// for any other text.
const ModelStyle* findModelStyle(std::string_view name);

}  // namespace tabulon

#endif  // TABULON_MODEL_MODEL_STYLE_HPP_
