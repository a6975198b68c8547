#include "run/process_table.hpp"

#include "model/model_style.hpp"
#include "run/entry_check.hpp"
#include "text/go_quote.hpp"

namespace tabulon {

Result<void> processTable(const ListItem& item, std::string_view table_name, const Config& config,
                          SchemaSource& schema, FileStore& files, DeclaredNames& declared) {
  if (auto entry = checkEntry(item, config); !entry) return entry;
  const std::string_view style_name = entryStyle(item, config);
  const ModelStyle* style = findModelStyle(style_name);
  if (!style) return fail("style " + quoteText(style_name) + " is not a model style");

  // The handle is declared first so that it is closed last, after the model
  // file, on every way out.
  auto handle = schema.openTable(item.Link);
  if (!handle) return std::unexpected(handle.error());

  // Columns are read before anything touches the disk: a table that cannot
  // be read leaves no directory and no file behind.
  auto table = (*handle)->describeTable(item.DBName, table_name, style->columnDetail());
  if (!table) return std::unexpected(table.error());

  const ModelTarget target{
      .PackageName = item.Pkg, .ModulePath = config.ModuleName, .Const = item.Const};
  auto model = style->render(table_name, *table, target);
  if (!model) return std::unexpected(model.error());

  const std::string dir = entryDirectory(item, config);
  const auto path = modelFilePath(dir, table_name);
  if (!path) return std::unexpected(path.error());
  const std::vector<std::string>& names = model->DeclaredNames;
  if (auto unique = declared.check(dir, *path, table_name, names); !unique) return unique;
  if (auto made = files.createDirectories(dir); !made) return made;
  if (auto written = files.writeFile(*path, model->Text); !written) return written;
  declared.record(dir, *path, table_name, names);
  return {};
}

}  // namespace tabulon
