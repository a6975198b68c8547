#include "run/run_loop.hpp"

#include <algorithm>

#include "run/config.hpp"
#include "run/console.hpp"
#include "run/process_table.hpp"
#include "schema/tables.hpp"

namespace tabulon {

bool IsInSlice(const std::vector<std::string>& slice, std::string_view val) {
  return std::ranges::find(slice, val) != slice.end();
}

int runTabulon() {
  auto config = loadConfig("./tabulon.json");
  if (!config) fatalStop(config.error().message);

  for (const ListItem& item : config->DbLisit) {
    auto tables = getTables(item.Link);
    if (!tables) {
      logLine("Failed to get tables:" + tables.error().message);
      return 1;
    }
    for (const std::string& name : *tables) {
      if (!item.Table.empty() && !IsInSlice(item.Table, name)) continue;
      if (auto done = processTable(item, name, *config); !done) {
        logLine("Failed to generate model for table " + name + ": " + done.error().message);
      } else {
        printText("Generated model for db,table: " + item.DBName + "," + name + "\n");
      }
    }
  }
  return 0;
}

}  // namespace tabulon
