// The files of the entry directories that no run writes any more: model
// files of a table that is gone, and temporary files that an interrupted
// write left behind.
#ifndef TABULON_RUN_STALE_FILES_HPP_
#define TABULON_RUN_STALE_FILES_HPP_

#include <set>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "run/ports.hpp"

namespace tabulon {

struct StaleFinding {
  enum class Kind {
    kModel,     // a file a model style recognises as its own; `text` is its path
    kLeftover,  // a temporary file of an interrupted write; `text` is its path
    kFailure,   // a directory or file that could not be looked at; `text` says why
  };
  Kind kind;
  std::string text;
};

// Looks in each of `dirs` for the ".go" files that a model style recognises
// (recognisesModel) and whose normalised path is not in `written`, and for
// leftover temporary files; a file a style does not recognise is never
// found. Each file is found once, in the order of `dirs` and then of the
// file names; the leftovers of a directory come after its model files.
std::vector<StaleFinding> findStaleFiles(const std::set<std::string>& dirs,
                                         const std::set<std::string>& written, FileStore& disk);

// The directories whose stale files may go after a run in which the entries
// `listed` (indexes into config.DbLisit) were listed: theirs, less any that
// an entry that was not listed writes to, whose tables are not known.
std::set<std::string> prunableDirectories(const Config& config,
                                          const std::set<std::size_t>& listed);

// `path` lexically normalised, as `written` holds them.
std::string normalPath(const std::string& path);

}  // namespace tabulon

#endif  // TABULON_RUN_STALE_FILES_HPP_
