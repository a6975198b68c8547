#include "run/process_table.hpp"

#include "model/model_safety.hpp"
#include "model/model_text.hpp"
#include "model/template_data.hpp"
#include "run/entry_check.hpp"

namespace tabulon {

Result<void> processTable(const ListItem& item, std::string_view table_name, const Config& config,
                          SchemaSource& schema, FileStore& files, DeclaredNames& declared) {
  if (auto entry = checkEntry(item, config); !entry) return entry;

  // The handle is declared first so that it is closed last, after the model
  // file, on every way out.
  auto handle = schema.openTable(item.Link);
  if (!handle) return std::unexpected(handle.error());

  // Columns are read before anything touches the disk: a table that cannot
  // be read leaves no directory and no file behind.
  auto columns = (*handle)->getColumns(item.DBName, table_name);
  if (!columns) return std::unexpected(columns.error());

  const ModelTarget target{
      .PackageName = item.Pkg, .ModulePath = config.ModuleName, .Const = item.Const};
  const ModelTemplateData data = prepareTemplateData(table_name, *columns, target);
  if (auto safe = checkModelSafety(data, *columns); !safe) return safe;

  const std::string dir = entryDirectory(item, config);
  const auto path = modelFilePath(dir, table_name);
  if (!path) return std::unexpected(path.error());
  const std::vector<std::string> names = packageLevelNames(data);
  if (auto unique = declared.check(dir, *path, table_name, names); !unique) return unique;
  if (auto made = files.createDirectories(dir); !made) return made;
  if (auto written = files.writeFile(*path, renderModelFile(data)); !written) return written;
  declared.record(dir, *path, table_name, names);
  return {};
}

}  // namespace tabulon
