#include "run/run_loop.hpp"

#include <algorithm>

#include "output/file_size_signal.hpp"
#include "run/console.hpp"
#include "run/process_table.hpp"
#include "run/system_ports.hpp"

namespace tabulon {

bool IsInSlice(const std::vector<std::string>& slice, std::string_view val) {
  return std::ranges::find(slice, val) != slice.end();
}

int runEntries(const Config& config, SchemaSource& schema, FileStore& files, Console& console) {
  DeclaredNames declared;
  for (const ListItem& item : config.DbLisit) {
    auto tables = schema.getTables(item.Link);
    if (!tables) {
      console.log("Failed to get tables:" + tables.error().message);
      return 1;
    }
    for (const std::string& name : *tables) {
      if (!item.Table.empty() && !IsInSlice(item.Table, name)) continue;
      if (auto done = processTable(item, name, config, schema, files, declared); !done) {
        console.log("Failed to generate model for table " + name + ": " + done.error().message);
      } else {
        console.print("Generated model for db,table: " + item.DBName + "," + name + "\n");
      }
    }
  }
  return 0;
}

int runTabulon() {
  auto config = loadConfig("./tabulon.json");
  if (!config) fatalStop(config.error().message, config.error().cause);

  ignoreFileSizeSignal();
  ConsoleWarnings warnings;
  MysqlSchemaSource schema(warnings);
  DiskFileStore files;
  ProcessConsole console;
  return runEntries(*config, schema, files, console);
}

}  // namespace tabulon
