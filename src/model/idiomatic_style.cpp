/*
 * Supplies the idiomatic style to the model pipeline through the overrides of
 * StylePipeline<IdiomaticModel>. prepare builds an IdiomaticModel from the table description,
 * check rejects a model that could not be written back or whose field names are not Go
 * identifiers, and text renders the prepared data, associations and notes through
 * renderIdiomaticFile. Files are recognised by the generated mark that renderIdiomaticFile writes
 * first, and idiomaticStyle hands out one shared instance.
 */
#include "model/idiomatic_style.hpp"

#include "model/idiomatic_model.hpp"
#include "model/idiomatic_names.hpp"
#include "model/idiomatic_text.hpp"
#include "model/model_safety.hpp"
#include "model/package_names.hpp"
#include "model/style_pipeline.hpp"
#include "text/go_grammar.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

class IdiomaticStyle final : public StylePipeline<IdiomaticModel> {
 public:
  std::string_view name() const override { return kIdiomaticStyleName; }
  ColumnDetail columnDetail() const override { return ColumnDetail::kFull; }

  std::string structNameOf(std::string_view table_name, const ModelTarget& target) const override {
    return idiomaticStructName(table_name, target.Options);
  }
  // The TableName method is no package-level name.
  std::vector<std::string> declaredNames(std::string_view struct_name) const override {
    return packageLevelNames(struct_name);
  }
  std::vector<std::string_view> structsDeclaring(std::string_view name) const override {
    return tabulon::structsDeclaring(name);
  }

  std::size_t recognitionBytes() const override { return kGeneratedMark.size(); }
  // Only the first recognitionBytes bytes need to be passed in, since the test is a prefix match
  // against the same mark.
  bool recognises(std::string_view head) const override { return head.starts_with(kGeneratedMark); }
  bool gofmtLayout() const override { return true; }
  bool copiesDefaults() const override { return false; }

 private:
  IdiomaticModel prepare(std::string_view table_name, const TableDescription& table,
                         const ModelTarget& target) const override {
    return prepareIdiomaticModel(table_name, table, target);
  }
  Result<void> check(const IdiomaticModel& model) const override {
    // Only the first such column is named in the error; any others surface once it is no longer
    // excluded.
    if (!model.RequiredExcluded.empty()) {
      const std::string& column = model.RequiredExcluded.front();
      return fail("exclude " + quoteText(model.Data.TableName + "." + column) + ": column " +
                  quoteText(column) +
                  " is NOT NULL without a default, so the model could not insert a row");
    }
    // A table whose column list is empty without any exclusion passes here; only one emptied by
    // its excludes fails.
    if (model.ExcludedColumns > 0 && model.Data.Columns.empty()) {
      return fail("every column of the table is excluded: the model would have no field");
    }
    // The checks run in order and return the first failure, so the safety check's message wins
    // over the GORM naming one.
    if (auto safe = checkModelSafety(model.Data, model.CheckedColumns); !safe) return safe;
    // Rows are written back through this model, so every column must be one
    // GORM can name.
    if (auto named = checkGormCanWriteColumns(model.CheckedColumns); !named) return named;
    // Association names come from names that passed the same checks; this
    // guards the rule that makes them.
    for (const ColumnField& field : model.Associations) {
      if (!isGoIdentifier(field.FieldName)) {
        return fail("an association of table " + quoteText(model.Data.TableName) +
                    " gives the field name " + quoteText(field.FieldName) +
                    ", which is not a Go identifier");
      }
    }
    return {};
  }
  std::string text(const IdiomaticModel& model, const ModelTarget& target) const override {
    return renderIdiomaticFile(model.Data, model.TableComment, target.ModulePath, target.Options,
                               model.Associations, model.Notes);
  }
  const std::string& structName(const IdiomaticModel& model) const override {
    return model.Data.StructName;
  }
};

}  // namespace

const ModelStyle& idiomaticStyle() {
  // A function-local static is built once, on the first call, with thread-safe initialisation, and
  // the reference stays valid for the life of the program.
  static const IdiomaticStyle style;
  return style;
}

}  // namespace tabulon
