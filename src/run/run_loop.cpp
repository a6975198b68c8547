#include "run/run_loop.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

#include "config/entry_check.hpp"
#include "model/idiomatic_relations.hpp"
#include "model/idiomatic_style.hpp"
#include "model/team_key_match.hpp"
#include "run/console.hpp"
#include "run/database_name.hpp"
#include "run/process_table.hpp"
#include "run/reader_pool.hpp"
#include "run/run_report.hpp"
#include "run/stale_files.hpp"
#include "run/team_key_use.hpp"
#include "text/go_quote.hpp"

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

  void listed(const std::vector<std::string_view>& picked,
              const std::vector<std::string_view>& excluded) {
    observer_.entryListed({.EntryIndex = index_,
                           .Entry = item_,
                           .PickedTables = picked,
                           .ExcludedTables = excluded,
                           .Directory = dir_});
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

// One entry's picked tables with their columns read by the entry's `pool`.
void runEntryWithJobs(const ListItem& item, const std::vector<std::string_view>& picked,
                      const Config& config, FileStore& files, EntryRun& run, RunObserver& observer,
                      DeclaredNames& declared, TeamKeyUse& use, ReaderPool& pool) {
  const auto style = entryModelStyle(item, config);
  if (!style) {
    for (std::string_view name : picked) {
      run.tableDone(name, modelFilePath(run.dir(), name), std::unexpected(style.error()));
    }
    return;
  }
  pool.readTables(picked, (*style)->columnDetail());
  for (std::string_view name : picked) {
    TableRead read = pool.next();
    for (const std::string& warning : read.warnings) observer.connectionWarning(warning);
    const auto path = modelFilePath(run.dir(), name);
    if (!read.table) {
      run.tableDone(name, path, std::unexpected(read.table.error()));
    } else {
      use.tableRead(name, *read.table);
      run.tableDone(
          name, path,
          writeTable(item, name, *read.table, **style, run.dir(), path, config, files, declared));
    }
  }
  for (const std::string& warning : pool.finish()) observer.connectionWarning(warning);
}

// One entry's picked tables with associations. Every table is read (by
// the entry's `pool` with --jobs, or one connection per table without) and rendered
// before any is written, so that a table whose model cannot be made, whose
// columns cannot be read or whose struct an earlier table of the entry
// already declares gets no association pointing at its struct: no written
// file names a struct that the run does not write, or another table's. The lines
// come in the same order as in the other runs.
void runEntryWithRelations(const ListItem& item, const std::vector<std::string_view>& picked,
                           const Config& config, SchemaSource& schema, FileStore& files,
                           EntryRun& run, RunObserver& observer, WarningSink& warnings,
                           DeclaredNames& declared, TeamKeyUse& use, ReaderPool* pool,
                           EntryRelations& relations, const Result<TableComments>* comments) {
  const auto style = entryModelStyle(item, config);
  if (!style) {
    for (std::string_view name : picked) {
      run.tableDone(name, modelFilePath(run.dir(), name), std::unexpected(style.error()));
    }
    return;
  }
  std::vector<Result<TableDescription>> tables;
  tables.reserve(picked.size());
  if (pool != nullptr) {
    pool->readTables(picked, (*style)->columnDetail());
    for (std::size_t i = 0; i < picked.size(); ++i) {
      TableRead read = pool->next();
      for (const std::string& warning : read.warnings) observer.connectionWarning(warning);
      tables.push_back(std::move(read.table));
    }
    for (const std::string& warning : pool->finish()) observer.connectionWarning(warning);
  } else {
    for (std::string_view name : picked) {
      tables.push_back(readTable(item, name, **style, schema, warnings, comments));
    }
  }
  // A table fails when it cannot be read or rendered, or when its file
  // would declare a name an earlier table's file declares.
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (tables[i]) use.tableRead(picked[i], *tables[i]);
  }
  const ModelTarget target = entryModelTarget(item, config, &relations);
  std::vector<std::string_view> without_model;
  std::set<std::string> declared_here;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    auto model = tables[i] && !tables[i]->Columns.empty()
                     ? (*style)->render(picked[i], *tables[i], target)
                     : Result<RenderedModel>(std::unexpected(Error{}));
    std::vector<std::string> names;
    if (model) names = (*style)->declaredNames(model->StructName);
    if (!model || std::ranges::any_of(names, [&](const std::string& name) {
          return declared_here.contains(name);
        })) {
      without_model.push_back(picked[i]);
      continue;
    }
    declared_here.insert(names.begin(), names.end());
  }
  std::erase_if(relations.Tables, [&](const std::string& table) {
    return std::ranges::find(without_model, table) != without_model.end();
  });
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const auto path = modelFilePath(run.dir(), picked[i]);
    if (!tables[i]) {
      run.tableDone(picked[i], path, std::unexpected(tables[i].error()));
    } else {
      run.tableDone(picked[i], path,
                    writeTable(item, picked[i], *tables[i], **style, run.dir(), path, config, files,
                               declared, &relations));
    }
  }
}

// The entry's tables, for a run without --jobs. A style that shows table
// comments gets them with the listing, once for the entry, so that no
// table's column query looks its comment up (with --jobs the query of each
// batch brings its tables' own). With associations, the schema's keys come
// with the listing too.
Result<TableListing> listEntry(const ListItem& item, const Config& config, SchemaSource& schema,
                               WarningSink& warnings, bool relations,
                               std::span<const std::string_view> only) {
  const auto style = entryModelStyle(item, config);
  const ListingExtras extras{.Comments = style && (*style)->columnDetail() == ColumnDetail::kFull,
                             .Only = only,
                             .Keys = relations};
  if (extras.Comments || extras.Keys)
    return schema.getListing(item.Link, item.DBName, extras, warnings);
  auto names = schema.getTables(item.Link, warnings);
  if (!names) return std::unexpected(names.error());
  return TableListing{.Names = std::move(*names)};
}

// The entry's tables, with --jobs: the first connection of the entry's
// `pool`, started here, lists it while the others are set up. An entry that
// names its tables needs no more connections than it names; the others are
// set up before the listing is known.
Result<TableListing> listEntryWithJobs(const ListItem& item, SchemaSource& schema,
                                       RunObserver& observer, int jobs, bool relations,
                                       std::span<const std::string_view> only,
                                       std::optional<ReaderPool>& pool) {
  const int connections =
      item.Table.empty() ? jobs
                         : static_cast<int>(std::min(static_cast<std::size_t>(jobs), only.size()));
  pool.emplace(schema, item.Link, item.DBName,
               ListingExtras{.Comments = false, .Only = only, .Keys = relations}, connections);
  ListingRead read = pool->listing();
  for (const std::string& warning : read.warnings) observer.connectionWarning(warning);
  return std::move(read.listing);
}

}  // namespace

void runEntries(const Config& config, SchemaSource& schema, FileStore& files, RunObserver& observer,
                int jobs) {
  DeclaredNames declared;
  TeamKeyUse use(config);
  ObservedWarnings warnings(observer);
  for (std::size_t index = 0; index < config.DbLisit.size(); ++index) {
    const ListItem& listed = config.DbLisit[index];
    auto link = entryLink(listed);
    if (!link) {
      observer.entryFailed({.EntryIndex = index, .Entry = listed, .Reason = link.error()});
      break;
    }
    // The entry as the tables see it: with the link read from where it is,
    // and the database its columns are read from.
    ListItem item = listed;
    item.Link = std::move(*link);
    if (item.DBName.empty()) {
      auto database = linkDatabaseName(item.Link);
      if (!database) {
        observer.entryFailed({.EntryIndex = index, .Entry = item, .Reason = database.error()});
        break;
      }
      item.DBName = std::move(*database);
    }
    // With associations, the schema's keys are read once for the whole
    // entry, on the listing's connection, before any table. A classic entry
    // under a document that asks for them has no use for them.
    const bool relations_on =
        entryTeamOptions(item, config).Relations && entryStyle(item, config) == kIdiomaticStyleName;
    const std::vector<std::string_view> only(item.Table.begin(), item.Table.end());
    // The pool views the listed names, so the listing outlives it.
    Result<TableListing> listing = std::unexpected(Error{});
    std::optional<ReaderPool> pool;
    listing = jobs > 0 ? listEntryWithJobs(item, schema, observer, jobs, relations_on, only, pool)
                       : listEntry(item, config, schema, warnings, relations_on, only);
    if (!listing) {
      observer.entryFailed({.EntryIndex = index, .Entry = item, .Reason = listing.error()});
      break;
    }
    std::optional<EntryRelations> relations;
    if (listing->Keys) {
      if (!*listing->Keys) {
        const Error reason{" " + listing->Keys->error().message};
        const std::string step = "read the foreign keys of database " + quoteText(item.DBName);
        observer.entryFailed({.EntryIndex = index, .Entry = item, .Reason = reason, .Step = step});
        break;
      }
      relations.emplace(EntryRelations{.Schema = item.DBName, .Keys = std::move(**listing->Keys)});
    }
    const std::vector<std::string>& tables = listing->Names;
    const auto later = std::span(config.DbLisit).subspan(index + 1);
    declared.expect(item, tables, later, config);
    std::vector<std::string_view> picked;
    std::vector<std::string_view> excluded;
    const auto& exclude = entryExclude(item, config);
    for (const std::string& name : tables) {
      if (excludesTable(exclude, name)) {
        excluded.push_back(name);
      } else if (item.Table.empty() || IsInSlice(item.Table, name)) {
        picked.push_back(name);
      }
    }
    use.entryListed(index, tables, picked.size());
    EntryRun run(index, item, config, observer);
    const Result<TableComments>* comments = listing->Comments ? &*listing->Comments : nullptr;
    run.listed(picked, excluded);
    if (relations) {
      relations->Tables.assign(picked.begin(), picked.end());
      std::ranges::sort(relations->Tables);
      runEntryWithRelations(item, picked, config, schema, files, run, observer, warnings, declared,
                            use, pool ? &*pool : nullptr, *relations, comments);
    } else if (pool) {
      runEntryWithJobs(item, picked, config, files, run, observer, declared, use, *pool);
    } else {
      for (std::string_view name : picked) {
        const auto path = modelFilePath(run.dir(), name);
        run.tableDone(name, path,
                      processTable(item, name, run.dir(), path, config, schema, warnings, files,
                                   declared, &use, comments));
      }
    }
    use.entryDone();
  }
  for (const std::string& what : use.unmatched()) observer.configWarning(what);
}

namespace {

// Passes the run's outcomes on to the report and keeps what pruning needs:
// the entries that were listed and the files their tables write.
class PruneRecord final : public RunObserver {
 public:
  explicit PruneRecord(RunReport& report) : report_(report) {}
  void entryListed(const EntryListed& event) override {
    listed.insert(event.EntryIndex);
    // The files of excluded tables stay, as those of failed ones.
    for (std::string_view table : event.ExcludedTables) {
      if (auto path = modelFilePath(event.Directory, table)) written.insert(normalPath(*path));
    }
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
  void configWarning(std::string_view what) override { report_.configWarning(what); }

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
