#include "run/process_table.hpp"

#include "model/model_safety.hpp"
#include "model/names.hpp"
#include "model/template_data.hpp"
#include "output/directories.hpp"
#include "output/model_file.hpp"
#include "schema/columns.hpp"
#include "schema/database.hpp"

namespace tabulon {

Result<void> processTable(const ListItem& item, std::string_view table_name, const Config& config) {
  // The handle is declared first so that it is closed last, after the model
  // file, on every way out.
  auto db = openDatabase(item.Link);
  if (!db) return std::unexpected(db.error());

  // Columns are read before anything touches the disk: a table that cannot
  // be read leaves no directory and no file behind.
  auto columns = getColumns(*db, item.DBName, table_name);
  if (!columns) return std::unexpected(columns.error());

  const ModelTemplateData data = prepareTemplateData(table_name, *columns, item, config);
  if (auto safe = checkModelSafety(data, *columns); !safe) return safe;

  const std::string dir = config.OutputDir + "/" + item.Pkg;
  if (auto made = createDirectories(dir, 0755); !made) return made;
  return writeModelFile(dir + "/" + toSnakeCase(table_name) + ".go", data);
}

}  // namespace tabulon
