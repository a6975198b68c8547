#include "run/run_loop.hpp"

#include <algorithm>
#include <set>
#include <span>

#include "config/entry_check.hpp"
#include "run/console.hpp"
#include "run/database_name.hpp"
#include "run/process_table.hpp"
#include "run/reader_pool.hpp"
#include "run/run_report.hpp"
#include "run/stale_files.hpp"

namespace tabulon {

bool IsInSlice(const std::vector<std::string>& slice, std::string_view val) {
  return std::ranges::find(slice, val) != slice.end();
}

namespace {

// One listed entry on its way through the run: where its files go, and the
// outcome of each of its tables.
class EntryRun {
 public:
  EntryRun(std::size_t index, const ListItem& item, const Config& config, RunObserver& observer)
      : index_(index),
        item_(item),
        style_name_(entryStyle(item, config)),
        dir_(entryDirectory(item, config)),
        observer_(observer) {}

  const std::string& dir() const { return dir_; }

  void listed(const std::vector<std::string_view>& picked) {
    observer_.entryListed(
        {.EntryIndex = index_, .Entry = item_, .PickedTables = picked, .Directory = dir_});
  }

  // Tells the outcome `done` of table `name`, whose file is `path`.
  void tableDone(std::string_view name, const Result<std::string>& path, const Result<void>& done) {
    if (done) {
      observer_.tableWritten({.EntryIndex = index_,
                              .Entry = item_,
                              .Table = name,
                              .Path = *path,
                              .StyleName = style_name_});
      return;
    }
    std::optional<std::string_view> known;
    if (path) known = *path;
    observer_.tableFailed({.EntryIndex = index_,
                           .Entry = item_,
                           .Table = name,
                           .Path = known,
                           .StyleName = style_name_,
                           .Reason = done.error()});
  }

 private:
  const std::size_t index_;
  const ListItem& item_;
  const std::string_view style_name_;
  const std::string dir_;
  RunObserver& observer_;
};

// Passes the connection layer's warnings on to the observer.
class ObservedWarnings final : public WarningSink {
 public:
  explicit ObservedWarnings(RunObserver& observer) : observer_(observer) {}
  void warn(std::string_view message) override { observer_.connectionWarning(message); }

 private:
  RunObserver& observer_;
};

// One entry's picked tables with their columns read over `jobs` connections.
void runEntryWithJobs(const ListItem& item, const std::vector<std::string_view>& picked,
                      const Config& config, SchemaSource& schema, FileStore& files, EntryRun& run,
                      RunObserver& observer, DeclaredNames& declared, int jobs) {
  const auto style = entryModelStyle(item, config);
  if (!style) {
    for (std::string_view name : picked) {
      run.tableDone(name, modelFilePath(run.dir(), name), std::unexpected(style.error()));
    }
    return;
  }
  ReaderPool pool(schema, item.Link, item.DBName, (*style)->columnDetail(), picked, jobs);
  for (std::string_view name : picked) {
    TableRead read = pool.next();
    for (const std::string& warning : read.warnings) observer.connectionWarning(warning);
    const auto path = modelFilePath(run.dir(), name);
    if (!read.table) {
      run.tableDone(name, path, std::unexpected(read.table.error()));
    } else {
      run.tableDone(
          name, path,
          writeTable(item, name, *read.table, **style, run.dir(), path, config, files, declared));
    }
  }
  for (const std::string& warning : pool.finish()) observer.connectionWarning(warning);
}

// The entry's tables. A style that shows table comments gets them with the
// listing, once for the entry, so that no table's column query looks its
// comment up; with --jobs the query of each batch brings its tables' own.
Result<TableListing> listEntry(const ListItem& item, const Config& config, SchemaSource& schema,
                               WarningSink& warnings, int jobs) {
  const auto style = entryModelStyle(item, config);
  if (jobs == 0 && style && (*style)->columnDetail() == ColumnDetail::kFull) {
    const std::vector<std::string_view> only(item.Table.begin(), item.Table.end());
    return schema.getTablesWithComments(item.Link, item.DBName, only, warnings);
  }
  auto names = schema.getTables(item.Link, warnings);
  if (!names) return std::unexpected(names.error());
  return TableListing{.Names = std::move(*names)};
}

}  // namespace

void runEntries(const Config& config, SchemaSource& schema, FileStore& files, RunObserver& observer,
                int jobs) {
  DeclaredNames declared;
  ObservedWarnings warnings(observer);
  for (std::size_t index = 0; index < config.DbLisit.size(); ++index) {
    const ListItem& listed = config.DbLisit[index];
    auto link = entryLink(listed);
    if (!link) {
      observer.entryFailed({.EntryIndex = index, .Entry = listed, .Reason = link.error()});
      return;
    }
    // The entry as the tables see it: with the link read from where it is,
    // and the database its columns are read from.
    ListItem item = listed;
    item.Link = std::move(*link);
    if (item.DBName.empty()) {
      auto database = linkDatabaseName(item.Link);
      if (!database) {
        observer.entryFailed({.EntryIndex = index, .Entry = item, .Reason = database.error()});
        return;
      }
      item.DBName = std::move(*database);
    }
    auto listing = listEntry(item, config, schema, warnings, jobs);
    if (!listing) {
      observer.entryFailed({.EntryIndex = index, .Entry = item, .Reason = listing.error()});
      return;
    }
    const std::vector<std::string>& tables = listing->Names;
    const auto later = std::span(config.DbLisit).subspan(index + 1);
    declared.expect(item, tables, later, config);
    std::vector<std::string_view> picked;
    for (const std::string& name : tables) {
      if (item.Table.empty() || IsInSlice(item.Table, name)) picked.push_back(name);
    }
    EntryRun run(index, item, config, observer);
    run.listed(picked);
    if (jobs > 0) {
      runEntryWithJobs(item, picked, config, schema, files, run, observer, declared, jobs);
      continue;
    }
    for (std::string_view name : picked) {
      const auto path = modelFilePath(run.dir(), name);
      run.tableDone(name, path,
                    processTable(item, name, run.dir(), path, config, schema, warnings, files,
                                 declared, listing->Comments ? &*listing->Comments : nullptr));
    }
  }
}

namespace {

// Passes the run's outcomes on to the report and keeps what pruning needs:
// the entries that were listed and the files their tables write.
class PruneRecord final : public RunObserver {
 public:
  explicit PruneRecord(RunReport& report) : report_(report) {}
  void entryListed(const EntryListed& event) override {
    listed.insert(event.EntryIndex);
    report_.entryListed(event);
  }
  void tableWritten(const TableWritten& event) override {
    written.insert(normalPath(std::string(event.Path)));
    report_.tableWritten(event);
  }
  void tableFailed(const TableFailed& event) override {
    // The file of a failed table stays: the table is still there.
    if (event.Path) written.insert(normalPath(std::string(*event.Path)));
    report_.tableFailed(event);
  }
  void entryFailed(const EntryFailed& event) override { report_.entryFailed(event); }
  void connectionWarning(std::string_view message) override { report_.connectionWarning(message); }

  std::set<std::size_t> listed;
  std::set<std::string> written;

 private:
  RunReport& report_;
};

void pruneStaleFiles(const Config& config, const PruneRecord& record, FileStore& files,
                     RunReport& report) {
  const auto dirs = prunableDirectories(config, record.listed);
  for (const StaleFinding& found : findStaleFiles(dirs, record.written, files)) {
    if (found.kind == StaleFinding::Kind::kFailure) {
      report.pruneFailed(found.text);
    } else if (auto gone = files.removeFile(found.text); !gone) {
      report.pruneFailed("Failed to remove a stale file: " + gone.error().message);
    } else {
      report.removed(found.text, found.kind == StaleFinding::Kind::kLeftover);
    }
  }
}

}  // namespace

int runConfig(const Config& config, SchemaSource& schema, FileStore& files, Console& console,
              const RunOptions& options) {
  RunReport report(console, options.strict);
  for (const std::string& what : databaseNameMismatches(config)) report.configWarning(what);
  PruneRecord record(report);
  runEntries(config, schema, files, record, options.jobs);
  if (options.prune) pruneStaleFiles(config, record, files, report);
  return report.status();
}

int runTabulon(SchemaSource& schema, FileStore& files, Console& console,
               const RunOptions& options) {
  auto config = loadConfig("./tabulon.json");
  if (!config) fatalStop(config.error().message, config.error().cause);
  return runConfig(*config, schema, files, console, options);
}

}  // namespace tabulon
