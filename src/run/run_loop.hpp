// The tool's only loop: configuration, entries, tables, console outcome.
#ifndef TABULON_RUN_RUN_LOOP_HPP_
#define TABULON_RUN_RUN_LOOP_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "run/config.hpp"
#include "run/ports.hpp"

namespace tabulon {

// True when some element equals `val` byte for byte.
bool IsInSlice(const std::vector<std::string>& slice, std::string_view val);

// Generates every picked table of every entry of `config`, in order, and
// reports each outcome on `console`. Returns the exit status: 0 after the
// last entry, 1 at the first failed table listing. An entry whose link
// cannot be read (entryLink) fails like its listing.
int runEntries(const Config& config, SchemaSource& schema, FileStore& files, Console& console);

// Loads "./tabulon.json" and runs its entries against the real databases,
// file system and console. A configuration failure ends the process with
// status 2.
int runTabulon();

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_LOOP_HPP_
