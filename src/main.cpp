// The entry point: reads the command line, then runs, checks, or prints.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "output/file_size_signal.hpp"
#include "output/path_error.hpp"
#include "run/check_mode.hpp"
#include "run/command_line.hpp"
#include "run/console.hpp"
#include "run/run_loop.hpp"
#include "run/system_ports.hpp"
#include "run/version_text.hpp"

int main(int argc, char** argv) {
  using namespace tabulon;
  const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto line = parseCommandLine(args);
  if (!line) {
    printError(line.error().message + "\n\n" + std::string(usageText()));
    return 2;
  }
  switch (line->mode) {
    case Mode::kHelp:
      printText(usageText());
      return 0;
    case Mode::kVersion:
      printText(versionText());
      return 0;
    case Mode::kRun:
    case Mode::kCheck:
      break;
  }
  for (const std::string& dir : line->directories) {
    if (::chdir(dir.c_str()) != 0) {
      printError("cannot change directory: " + pathError("chdir", dir, errno).message + "\n");
      return 2;
    }
  }
  // One allocator arena for every thread: the reading threads of --jobs
  // would each get an arena of their own, which keeps freed memory for that
  // thread alone and costs more than it saves for threads that mostly wait
  // on the network.
  ::mallopt(M_ARENA_MAX, 1);
  // The real databases, file system and console, built here alone.
  MysqlSchemaSource schema;
  DiskFileStore files;
  ProcessConsole console;
  if (line->mode == Mode::kCheck) {
    return runCheck({.diff = line->diff, .jobs = line->jobs, .prune = line->prune}, schema, files,
                    console);
  }
  // A file past the size limit fails its write instead of ending the run.
  ignoreFileSizeSignal();
  return runTabulon(schema, files, console,
                    {.jobs = line->jobs, .strict = line->strict, .prune = line->prune});
}
