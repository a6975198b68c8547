// The tool's command line: what to do, and where.
#ifndef TABULON_RUN_COMMAND_LINE_HPP_
#define TABULON_RUN_COMMAND_LINE_HPP_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace tabulon {

enum class Mode {
  kRun,      // generate the model files
  kCheck,    // compare the models with the files on disk, write nothing
  kHelp,     // print the usage text
  kVersion,  // print the versions
};

struct CommandLine {
  Mode mode = Mode::kRun;
  // The directories of the -C options, in order; each is entered from the
  // one before, as `git -C` does.
  std::vector<std::string> directories;
  // --jobs N: how many connections read each entry's tables at once. Zero
  // when the option is absent: one new connection per table, one table at
  // a time.
  int jobs = 0;
  // --diff: with kCheck, a unified diff after each file that is not
  // current.
  bool diff = false;
  // --strict: exit status 1 when a table failed (kCheck fails with status 3
  // then anyway).
  bool strict = false;
  // --prune: remove the stale model files and leftover temporary files of
  // the entry directories; with kCheck, report those that would go.
  bool prune = false;
};

inline constexpr int kMaxJobs = 64;

// Parses the arguments after the program name. --help wins over --version,
// which wins over --check. Fails on the first argument that is no option
// ("unknown argument \"X\""), on a -C without a directory, on --diff
// without --check ("option --diff needs --check") and on a --jobs (-j)
// without a whole number from 1 to kMaxJobs; "--jobs=N" and "-jN" are taken
// too, and a later --jobs replaces an earlier one.
[[nodiscard]] Result<CommandLine> parseCommandLine(std::span<const char* const> args);

// The usage text, ending with a line feed. The lines that name options start
// with two spaces and a dash, so that they can be found by a program.
std::string_view usageText();

}  // namespace tabulon

#endif  // TABULON_RUN_COMMAND_LINE_HPP_
