// The tool's only loop: configuration, entries, tables, outcomes.
#ifndef TABULON_RUN_RUN_LOOP_HPP_
#define TABULON_RUN_RUN_LOOP_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "run/ports.hpp"
#include "run/run_observer.hpp"

namespace tabulon {

// True when some element equals `val` byte for byte.
bool IsInSlice(const std::vector<std::string>& slice, std::string_view val);

// Generates every picked table of every entry of `config` (entryPicks: the
// filter names it and "exclude" leaves it in), in order, and tells
// `observer` each outcome as it happens: the entry's listing, then each
// picked table's, in listing order. Stops after the first entry whose link
// cannot be read (entryLink) or whose tables cannot be listed. Last, a
// configuration warning for each key of "types", "rename" or "exclude"
// that matched nothing (TeamKeyUse::unmatched).
//
// With `jobs` 0 each table gets a handle of its own, opened, read, written
// and closed before the next. With `jobs` N from 1 on, each entry's tables
// are read over up to N connections at once (see ReaderPool), while the
// models are derived, written and reported here, one after another in
// listing order: the files, the outcomes and their order are those of a run
// without jobs. An entry that entryModelStyle refuses fails its tables
// without a connection.
void runEntries(const Config& config, SchemaSource& schema, FileStore& files, RunObserver& observer,
                int jobs = 0);

struct RunOptions {
  int jobs = 0;         // as for runEntries
  bool strict = false;  // a failed table makes the exit status 1
  // After the run, remove the stale files of the directories of the entries
  // that were listed (findStaleFiles, prunableDirectories in
  // stale_files.hpp), each on a line of its own.
  bool prune = false;
};

// Runs the entries of `config` against `schema` and `files` as `options`
// say, reporting on `console` (see RunReport): first a warning for each
// entry whose db_name differs from the database of its link. Returns the
// exit status.
int runConfig(const Config& config, SchemaSource& schema, FileStore& files, Console& console,
              const RunOptions& options = {});

// Loads "./tabulon.json" and runs it as runConfig does. A configuration
// failure ends the process with status 2.
int runTabulon(SchemaSource& schema, FileStore& files, Console& console,
               const RunOptions& options = {});

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_LOOP_HPP_
