#include "run/run_loop.hpp"

#include <algorithm>
#include <span>

#include "output/file_size_signal.hpp"
#include "run/console.hpp"
#include "run/entry_check.hpp"
#include "run/process_table.hpp"
#include "run/reader_pool.hpp"
#include "run/system_ports.hpp"

namespace tabulon {

bool IsInSlice(const std::vector<std::string>& slice, std::string_view val) {
  return std::ranges::find(slice, val) != slice.end();
}

namespace {

void report(const Result<void>& done, const ListItem& item, std::string_view name,
            Console& console) {
  if (!done) {
    console.log("Failed to generate model for table " + std::string(name) + ": " +
                done.error().message);
  } else {
    console.print("Generated model for db,table: " + item.DBName + "," + std::string(name) + "\n");
  }
}

// One entry's picked tables with their columns read over `jobs` connections.
void runEntryWithJobs(const ListItem& item, const std::vector<std::string>& tables,
                      const Config& config, SchemaSource& schema, FileStore& files,
                      Console& console, DeclaredNames& declared, int jobs) {
  std::vector<std::string_view> picked;
  for (const std::string& name : tables) {
    if (item.Table.empty() || IsInSlice(item.Table, name)) picked.push_back(name);
  }
  const auto style = entryModelStyle(item, config);
  if (!style) {
    for (std::string_view name : picked) {
      report(std::unexpected(style.error()), item, name, console);
    }
    return;
  }
  ReaderPool pool(schema, item.Link, item.DBName, (*style)->columnDetail(), picked, jobs);
  for (std::string_view name : picked) {
    TableRead read = pool.next();
    for (const std::string& warning : read.warnings) console.warn(warning);
    if (!read.table) {
      report(std::unexpected(read.table.error()), item, name, console);
    } else {
      report(writeTable(item, name, *read.table, **style, config, files, declared), item, name,
             console);
    }
  }
  for (const std::string& warning : pool.finish()) console.warn(warning);
}

}  // namespace

int runEntries(const Config& config, SchemaSource& schema, FileStore& files, Console& console,
               int jobs) {
  DeclaredNames declared;
  for (const ListItem& listed : config.DbLisit) {
    auto link = entryLink(listed);
    if (!link) {
      console.log("Failed to get tables:" + link.error().message);
      return 1;
    }
    // The entry as the tables see it: with the link read from where it is.
    ListItem item = listed;
    item.Link = std::move(*link);
    auto tables = schema.getTables(item.Link);
    if (!tables) {
      console.log("Failed to get tables:" + tables.error().message);
      return 1;
    }
    const auto later = std::span(config.DbLisit)
                           .subspan(static_cast<std::size_t>(&listed - config.DbLisit.data()) + 1);
    declared.expect(item, *tables, later, config);
    if (jobs > 0) {
      runEntryWithJobs(item, *tables, config, schema, files, console, declared, jobs);
      continue;
    }
    for (const std::string& name : *tables) {
      if (!item.Table.empty() && !IsInSlice(item.Table, name)) continue;
      report(processTable(item, name, config, schema, files, declared), item, name, console);
    }
  }
  return 0;
}

int runTabulon(int jobs) {
  auto config = loadConfig("./tabulon.json");
  if (!config) fatalStop(config.error().message, config.error().cause);

  ignoreFileSizeSignal();
  ConsoleWarnings warnings;
  MysqlSchemaSource schema(warnings);
  DiskFileStore files;
  ProcessConsole console;
  return runEntries(*config, schema, files, console, jobs);
}

}  // namespace tabulon
