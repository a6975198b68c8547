// The tool's only loop: configuration, entries, tables, console outcome.
#ifndef TABULON_RUN_RUN_LOOP_HPP_
#define TABULON_RUN_RUN_LOOP_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "run/ports.hpp"

namespace tabulon {

// True when some element equals `val` byte for byte.
bool IsInSlice(const std::vector<std::string>& slice, std::string_view val);

// Generates every picked table of every entry of `config`, in order, and
// reports each outcome on `console`. Returns the exit status: 0 after the
// last entry, 1 at the first failed table listing. An entry whose link
// cannot be read (entryLink) fails like its listing.
//
// With `jobs` 0 each table gets a handle of its own, opened, read, written
// and closed before the next. With `jobs` N from 1 on, each entry's tables
// are read over up to N connections at once (see ReaderPool), while the
// models are derived, written and reported here, one after another in
// listing order: the files, the lines and their order are those of a run
// without jobs. An entry that entryModelStyle refuses fails its tables
// without a connection.
int runEntries(const Config& config, SchemaSource& schema, FileStore& files, Console& console,
               int jobs = 0);

// Loads "./tabulon.json" and runs its entries against the real databases,
// file system and console, with `jobs` as for runEntries. A configuration
// failure ends the process with status 2.
int runTabulon(int jobs = 0);

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_LOOP_HPP_
