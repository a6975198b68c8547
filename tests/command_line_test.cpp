// End-to-end runs of the built binary with arguments: help, version, -C,
// wrong arguments, and where a configuration error is.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "tabulon_version.hpp"

namespace tabulon::testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the built binary with `args` after it as argv[0], in the working directory `dir`, and
// returns what runProgram reports (status, out and err are read below).
RunResult runArgs(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv = {tabulonBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, dir);
}

// The names of the entries of `dir`, recursively.
std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // Paths are relative to `dir` and the walk descends, so a nested file shows as e.g.
    // "out/model/user_info.go"; comparing against {"tabulon.json"} proves that no file or
    // directory was created anywhere below.
    names.insert(std::filesystem::relative(e.path(), dir).string());
  }
  return names;
}

TEST(CommandLineTest, HelpAndVersionNeitherConnectNorWrite) {
  int port = 0;
  // listenLoopback fills `port`, and the configuration points at it, so any connection attempt by
  // the binary would land in this listener's backlog.
  const int listener = listenLoopback(port);
  ASSERT_GE(listener, 0);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig("u:p@tcp(127.0.0.1:" + std::to_string(port) + ")/db", "db"));
  // The last case passes a directory that does not exist and still expects status 0 with empty
  // stderr, so help is answered before -C is acted on.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"-h"},
                                             {"--version"},
                                             {"--check", "--help"},
                                             {"-C", "/nonexistent", "-h"}}) {
    const RunResult r = runArgs(args, dir.path());
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    // Only the {"--version"} case ends in "--version"; every other case, including "--check
    // --help" and "-C … -h", must print usage.
    if (args.back() == "--version") {
      // Anchored with ^ and $, so the output must be exactly these three lines and nothing else.
      EXPECT_THAT(r.out, ContainsRegex("^tabulon [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                       "MariaDB Connector/C [0-9.]+\n"
                                       "Unicode [0-9]+\\.[0-9]+ \\(ICU [0-9.]+\\)\n$"));
      EXPECT_THAT(r.out, StartsWith("tabulon " + std::string(kTabulonVersion) + "\n"));
    } else {
      EXPECT_THAT(r.out, StartsWith("Usage: tabulon ")) << args[0];
    }
  }
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"tabulon.json"});
  // Nothing knocked: a connection would wait in the backlog.
  ASSERT_EQ(::fcntl(listener, F_SETFL, O_NONBLOCK), 0);
  const int accepted = ::accept(listener, nullptr, nullptr);
  EXPECT_LT(accepted, 0);
  // Closed only if a connection did arrive, so the failing case leaks no descriptor.
  if (accepted >= 0) ::close(accepted);
  ::close(listener);
}

TEST(CommandLineTest, AWrongCommandLineExitsWithStatusTwoAndRunsNothing) {
  TempDir dir;
  // A run would fail its listing with status 1 and a log line.
  const std::string closed = std::to_string(closedLoopbackPort());
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig("u@tcp(127.0.0.1:" + closed + ")/db", "db"));
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"-v"}, "unknown argument \"-v\""},
      {{"--check", "extra"}, "unknown argument \"extra\""},
      {{"--help", "--bogus"}, "unknown argument \"--bogus\""},
      {{"-C"}, "option -C needs a directory"},
      {{"--diff"}, "option --diff needs --check"},
      {{"--jobs"}, "option --jobs needs a number"},
      {{"-j", "0"}, "option --jobs needs a whole number from 1 to 64, not \"0\""},
      {{"--jobs=65"}, "option --jobs needs a whole number from 1 to 64, not \"65\""},
      {{"-j4x"}, "option --jobs needs a whole number from 1 to 64, not \"4x\""},
      {{"--jobs", "-1"}, "option --jobs needs a whole number from 1 to 64, not \"-1\""},
      {{"-C", "no/such/dir"},
       "cannot change directory: chdir no/such/dir: no such file or directory"},
  };
  for (const auto& c : cases) {
    const RunResult r = runArgs(c.args, dir.path());
    EXPECT_EQ(r.status, 2) << c.first_line;
    EXPECT_EQ(r.out, "") << c.first_line;
    // Only the first line is fixed; further lines may follow, such as the usage text checked at
    // the end.
    EXPECT_THAT(r.err, StartsWith(c.first_line + "\n")) << c.first_line;
  }
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"tabulon.json"});
  // Usage follows a wrong argument, not a failed directory change.
  EXPECT_THAT(runArgs({"-x"}, dir.path()).err, HasSubstr("\n\nUsage: tabulon "));
}

TEST(CommandLineTest, DashCRunsInTheNamedDirectory) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("cli_dash_c");
  createDatabase(db, "CREATE TABLE user_info (id INT);");
  TempDir top;
  const std::string project = top.path() + "/project";
  std::filesystem::create_directories(project + "/internal/model");
  writeFile(project + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  // Each -C is entered from the one before, like git -C.
  const RunResult r = runArgs({"-C", "project/internal", "-C", "../"}, top.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Generated model for db,table: " + db + ",user_info\n");
  EXPECT_TRUE(pathExists(project + "/out/model/user_info.go"));
  // Proves generation happened in the final -C directory, not the directory the process was
  // started in.
  EXPECT_FALSE(pathExists(top.path() + "/out"));
}

TEST(CommandLineTest, AConfigurationErrorSaysWhere) {
  const struct {
    std::string config;
    std::string cause;
  } cases[] = {
      {"{\n  \"output_dir\": \"out\",\n  \"module_name\" \"m\"\n}",
       "tabulon.json:3:17: expected ':' after the member name"},
      {"{\n  \"output_dir\": \"out\"\n  \"db_list\": []\n}",
       "tabulon.json:3:3: expected ',' or '}' after object member"},
      {R"({"db_list": [{"table": "users"}]})",
       "tabulon.json: member db_list[0].table: expected an array of strings, found a string"},
      {R"({"style": "idiomatic", "exclude": ["*"]})",
       "tabulon.json: member exclude[0]: \"*\" would exclude every table"},
      {R"({"db_list": [{"rename": {"orders": "Purchase"}}]})",
       "tabulon.json: member db_list[0].rename: belongs to the idiomatic style; the entry's "
       "style is classic"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json", c.config);
    const RunResult r = runArgs({}, dir.path());
    EXPECT_EQ(r.status, 2);
    // The whole cause sits between the fixed panic header and the goroutine line, so any extra
    // text around it fails the match.
    EXPECT_THAT(r.err, StartsWith("panic: unmarshal config file error\n\n" + c.cause +
                                  "\ngoroutine 1 [running]:\n"));
  }
}

TEST(CommandLineTest, TabulonJsonMayBeALinkToARegularFileInBothModes) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("cli_config_link");
  createDatabase(db, "CREATE TABLE user_info (id INT);");
  TempDir top;
  const std::string project = top.path() + "/project";
  std::filesystem::create_directories(project);
  writeFile(top.path() + "/shared.json", singleEntryConfig(s->tcpLink(db), db));
  // A relative link target is resolved from the link's own directory, so "../shared.json" reaches
  // top/shared.json.
  ASSERT_EQ(::symlink("../shared.json", (project + "/tabulon.json").c_str()), 0);
  const RunResult run = runArgs({}, project);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Generated model for db,table: " + db + ",user_info\n");
  EXPECT_TRUE(pathExists(project + "/out/model/user_info.go"));
  const RunResult check = runArgs({"--check"}, project);
  EXPECT_EQ(check.status, 0) << check.err;

  // What the link leads to must still be a regular file.
  ASSERT_EQ(::mkfifo((top.path() + "/fifo").c_str(), 0644), 0);
  // /dev/zero is a character device and ../fifo a named pipe. Each replaces the link and must be
  // refused with status 2, both in a normal run and with --check.
  for (const std::string target : {"/dev/zero", "../fifo"}) {
    std::filesystem::remove(project + "/tabulon.json");
    ASSERT_EQ(::symlink(target.c_str(), (project + "/tabulon.json").c_str()), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--check"}}) {
      const RunResult r = runArgs(args, project);
      EXPECT_EQ(r.status, 2) << target;
      EXPECT_THAT(r.err, HasSubstr("read config file error\n\nopen tabulon.json: not a regular "
                                   "file\n"))
          << target;
    }
  }
}

// The option names in the lines of `text` that start with blanks and a dash
// (the usage text), or that follow ".TP" in the OPTIONS section (the manual
// page).
std::set<std::string> optionNames(const std::string& text, bool man_page) {
  // Help text and manual page are parsed differently, but both feed the same regex, so their
  // results compare as plain sets.
  std::set<std::string> names;
  std::istringstream in(text);
  std::string line;
  bool after_tp = false;
  bool in_options = false;
  // Group 2 is the option name. It must follow the line start, a blank or a comma, so a dash
  // inside a word is not taken as an option.
  const std::regex option(R"((^|[\s,])(--?[A-Za-z][A-Za-z-]*))");
  while (std::getline(in, line)) {
    std::string candidate;
    if (man_page) {
      // Each .SH line switches the section, so tags outside ".SH OPTIONS" are ignored.
      if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
      if (after_tp && in_options) candidate = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      // Set after the candidate is taken, so the candidate always comes from the line that follows
      // a ".TP".
      after_tp = line == ".TP";
      // Only the tag line, e.g. ".BR \-h , \-\-help", names options.
      if (!candidate.empty()) candidate = candidate.substr(candidate.find(' ') + 1);
    } else if (line.starts_with("  -")) {
      // Cuts at the first double blank after the indent. "  -j, --jobs N  Run …" keeps "  -j,
      // --jobs N", which yields -j and --jobs.
      candidate = line.substr(0, line.find("  ", 2));
    }
    for (std::sregex_iterator it(candidate.begin(), candidate.end(), option), end; it != end;
         ++it) {
      names.insert((*it)[2]);
    }
  }
  return names;
}

TEST(CommandLineTest, TheManualPageListsTheOptionsThatHelpLists) {
  TempDir dir;
  const std::string help = runArgs({"--help"}, dir.path()).out;
  const std::string man = readFile(std::string(TABULON_SOURCE_DIR) + "/doc/tabulon.1.in");
  // An unreadable manual page would parse to an empty set, which makes the later comparison's
  // failure misleading, so the test stops here first.
  ASSERT_FALSE(man.empty());
  const auto from_help = optionNames(help, false);
  // Pins the exact option set in the help text, so an option added or dropped there must be
  // reflected here and in the manual page.
  EXPECT_EQ(from_help, (std::set<std::string>{"-C", "--check", "--diff", "-j", "--jobs", "-h",
                                              "--help", "--version", "--strict", "--prune"}));
  EXPECT_EQ(optionNames(man, true), from_help);
}

}  // namespace
}  // namespace tabulon::testing
