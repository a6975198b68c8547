// `tabulon --check`: the whole run in memory, compared with the files on
// disk; nothing is written and no directory is created.
//
// Report lines on standard output, in this order:
//   warning: tabulon.json: unknown key <path> (did you mean <key>?)
//   warning: tabulon.json: <entry>.db_name "<name>" differs from the database "<db>" of its link
//   missing <file>            a model that is not on disk, followed with
//                             --diff by the diff that creates it
//   changed <file>            a model whose file on disk differs, followed
//                             with --diff by a unified diff of the file
//                             against the model
//   warning: tabulon.json: <entry>.table: "<name>" matches no table
//   warning: <file> is written by <n> tables: <entry> <table>, ...
//   stale <file>              a model file in an entry's directory that no
//                             picked table writes, followed with --diff and
//                             --prune by the diff that deletes it
//   leftover <file>           a temporary file an interrupted write left in
//                             an entry's directory (counted as stale)
//   check: <n> current, <n> changed, <n> missing, <n> stale, <n> failed
// <entry> is "db_list[<index>]". Each file is judged once, by the model of
// the last table that writes it, which is what the run leaves there. Failed
// tables and listings are reported on standard error exactly as the run
// reports them; an entry directory that cannot be listed and a file in it
// that cannot be read get a log line of their own. All of them count as
// failed.
#ifndef TABULON_RUN_CHECK_MODE_HPP_
#define TABULON_RUN_CHECK_MODE_HPP_

#include <vector>

#include "config/config.hpp"
#include "run/ports.hpp"

namespace tabulon {

struct CheckOptions {
  // Show after each "changed" and "missing" line, and after each "stale"
  // one with `prune`, the unified diff that brings the file to what the run
  // would leave: `patch -p0` applies the whole output.
  bool diff = false;
  int jobs = 0;  // --jobs, as for runEntries
  // Report the stale files a run with --prune would remove: those of the
  // directories of prunableDirectories (stale_files.hpp) alone.
  bool prune = false;
};

// The exit statuses of check mode; a configuration that cannot be loaded
// ends the process with status 2 before.
inline constexpr int kCheckCurrent = 0;  // every model file is current
inline constexpr int kCheckDrift = 1;    // some file is changed, missing or stale
inline constexpr int kCheckFailed = 3;   // a listing, table, directory or file failed

// Checks every picked table of `config` against the files on `disk`, which
// it only reads, and prints the report on `console`. `unknown_keys` are
// those the decoder met. Returns kCheckFailed when anything failed, else
// kCheckDrift when anything is changed, missing or stale, else
// kCheckCurrent; warnings do not change it.
int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 const CheckOptions& options, SchemaSource& schema, FileStore& disk,
                 Console& console);

// Loads "./tabulon.json" and checks it as checkEntries does. A
// configuration failure ends the process with status 2.
int runCheck(const CheckOptions& options, SchemaSource& schema, FileStore& disk, Console& console);

}  // namespace tabulon

#endif  // TABULON_RUN_CHECK_MODE_HPP_
