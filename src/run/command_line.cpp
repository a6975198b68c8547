#include "run/command_line.hpp"

namespace tabulon {

Result<CommandLine> parseCommandLine(std::span<const char* const> args) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool check = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--diff") {
      line.diff = true;
    } else if (arg == "-C") {
      if (i + 1 == args.size()) return fail("option -C needs a directory");
      line.directories.emplace_back(args[++i]);
    } else {
      return fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (line.diff && !check && !help && !version) return fail("option --diff needs --check");
  if (help) {
    line.mode = Mode::kHelp;
  } else if (version) {
    line.mode = Mode::kVersion;
  } else if (check) {
    line.mode = Mode::kCheck;
  }
  return line;
}

std::string_view usageText() {
  return "Usage: tabulon [-C DIR] [--check [--diff]]\n"
         "       tabulon --help | --version\n"
         "\n"
         "Writes one GORM model file per table of the MySQL databases that\n"
         "tabulon.json in the working directory lists.\n"
         "\n"
         "Options:\n"
         "  -C DIR      change to DIR first (repeatable; each is entered from the last)\n"
         "  --check     write nothing; report model files that are missing, differ or\n"
         "              are stale, and mistakes in tabulon.json\n"
         "  --diff      with --check, show how each changed file differs (unified diff)\n"
         "  -h, --help  print this text and exit\n"
         "  --version   print the versions of tabulon, the MySQL client library and ICU\n"
         "\n"
         "Exit status: 0 done, 1 a table listing failed, 2 tabulon.json unreadable or\n"
         "invalid, or a wrong command line. With --check: 0 all current, 1 changed,\n"
         "missing or stale files only, 3 something failed (a listing, table or file).\n"
         "\n"
         "An entry of tabulon.json may give \"link_env\": \"NAME\" in place of \"link\":\n"
         "the connection string is then read from the environment variable NAME.\n"
         "See the manual page tabulon(1) for the configuration file.\n";
}

}  // namespace tabulon
