/*
 * Turns the arguments after the program name into a CommandLine and holds the usage text.
 * parseCommandLine walks the arguments once, setting flags and taking the next argument as the
 * value of -C or of a bare -j/--jobs; jobsNumber checks each jobs value. The mode is picked only
 * after the loop, so which of --help, --version and --check wins does not depend on their order.
 */
#include "run/command_line.hpp"

#include <charconv>

namespace tabulon {
namespace {

// The number of a --jobs option.
Result<int> jobsNumber(std::string_view text) {
  int n = 0;
  // from_chars takes no leading '+' or whitespace, so "+4" and " 4" fail here.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits in range: "4x" stops short of the end, and "0" or "65" fall
  // outside 1 to kMaxJobs.
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxJobs) {
    return fail("option --jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) +
                ", not \"" + std::string(text) + "\"");
  }
  return n;
}

}  // namespace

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
    } else if (arg == "--strict") {
      line.strict = true;
    } else if (arg == "--prune") {
      line.prune = true;
    } else if (arg == "-C") {
      // The next argument is always taken as the directory, even one starting with a dash: "-C
      // --check" enters a directory named "--check".
      if (i + 1 == args.size()) return fail("option -C needs a directory");
      line.directories.emplace_back(args[++i]);
    } else if (arg == "-j" || arg == "--jobs" || arg.starts_with("--jobs=") ||
               (arg.starts_with("-j") && arg.size() > 2)) {
      std::string_view value;
      if (arg == "-j" || arg == "--jobs") {
        if (i + 1 == args.size()) return fail("option --jobs needs a number");
        value = args[++i];
      } else {
        // "--jobs=" is seven bytes and "-j" two, so "--jobs=8" and "-j8" both yield "8"; a bare
        // "--jobs=" yields "" and fails.
        value = arg.substr(arg.starts_with("--") ? 7 : 2);
      }
      auto jobs = jobsNumber(value);
      // Passes jobsNumber's message on unchanged.
      if (!jobs) return std::unexpected(jobs.error());
      line.jobs = *jobs;
    } else {
      return fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Checked after the loop so that "--diff --check" passes in either order; with --help or
  // --version, --diff is let through.
  if (line.diff && !check && !help && !version) return fail("option --diff needs --check");
  if (help) {
    line.mode = Mode::kHelp;
  } else if (version) {
    line.mode = Mode::kVersion;
  } else if (check) {
    line.mode = Mode::kCheck;
  }
  // With no mode option, mode keeps its default kRun.
  return line;
}

// The view points at a string literal, so it stays valid for the whole program.
std::string_view usageText() {
  return "Usage: tabulon [-C DIR] [--check [--diff]] [--jobs N] [--strict] [--prune]\n"
         "       tabulon --help | --version\n"
         "\n"
         "Writes one GORM model file per table of the MySQL databases that\n"
         "tabulon.json in the working directory lists.\n"
         "\n"
         "Options:\n"
         "  -C DIR         change to DIR first (repeatable; each is entered from the last)\n"
         "  --check        write nothing; report model files that are missing, differ or\n"
         "                 are stale, and mistakes in tabulon.json\n"
         "  --diff         with --check, show the unified diff that brings each file that\n"
         "                 is not current to what a run writes (for patch -p0)\n"
         "  -j, --jobs N   read up to N tables at once (1 to 64) over N connections per\n"
         "                 entry, each kept open; the same files, lines and exit status as\n"
         "                 without it (for a server far away; see tabulon(1))\n"
         "  --strict       exit with status 1 when a table failed\n"
         "  --prune        also remove the stale model files and leftover temporary files\n"
         "                 of the entry directories; with --check, report what would go\n"
         "  -h, --help     print this text and exit\n"
         "  --version      print the versions of tabulon, the MySQL client library and ICU\n"
         "\n"
         "Exit status: 0 done, 1 a table listing failed (with --strict, or a table or a\n"
         "removal failed), 2 tabulon.json unreadable or invalid, or a wrong command\n"
         "line. With --check: 0 all current, 1 changed, missing or stale files only,\n"
         "3 something failed (a listing, table or file).\n"
         "\n"
         "An entry of tabulon.json may give \"link_env\": \"NAME\" in place of \"link\":\n"
         "the connection string is then read from the environment variable NAME.\n"
         "See the manual page tabulon(1) for the configuration file.\n";
}

}  // namespace tabulon
