// `tabulon --check`: the whole run in memory, compared with the files on
// disk; nothing is written and no directory is created.
//
// Report lines on standard output, in this order:
//   warning: tabulon.json: unknown key <path> (did you mean <key>?)
//   warning: tabulon.json: <entry>.db_name "<name>" differs from the database "<db>" of its link
//   missing <file>            a model that is not on disk
//   changed <file>            a model whose file on disk differs
//   warning: tabulon.json: <entry>.table: "<name>" matches no table
//   warning: <file> is written by <n> tables: <entry> <table>, ...
//   stale <file>              a model file in an entry's directory that no
//                             picked table writes
//   check: <n> current, <n> changed, <n> missing, <n> stale, <n> failed
// <entry> is "db_list[<index>]". Failed tables and listings are reported on
// standard error exactly as the run reports them, and counted as failed.
#ifndef TABULON_RUN_CHECK_MODE_HPP_
#define TABULON_RUN_CHECK_MODE_HPP_

#include <vector>

#include "run/config.hpp"
#include "run/ports.hpp"

namespace tabulon {

// Checks every picked table of `config` and prints the report on `console`.
// `unknown_keys` are those the decoder met. Returns 0 when every model file
// is current and nothing failed or is stale, 1 otherwise; warnings do not
// change it. `jobs` as for runEntries.
int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 SchemaSource& schema, Console& console, int jobs = 0);

// Loads "./tabulon.json" and checks it against the real databases and
// files, with `jobs` as for runEntries. A configuration failure ends the
// process with status 2.
int runCheck(int jobs = 0);

}  // namespace tabulon

#endif  // TABULON_RUN_CHECK_MODE_HPP_
