/*
 * Gives tests access to sandbox database servers described by TABULON_TEST_* environment
 * variables, plus helpers for running programs and handling files. Names from testDb and testUser
 * carry a per-process prefix; testUser and createDatabase note what they make in a shared list
 * that SandboxCleanup::TearDown drops, grouped by socket. runSql feeds SQL to the mariadb
 * command-line client through a shell in a temporary directory, and runProgram spawns a program
 * with stdout and stderr captured to files, returning its status and output. The remaining helpers
 * build connection links and configs, read and write files, and remove time stamps from logged
 * lines.
 */
#include "support/sandbox.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace tabulon::testing {
namespace {

// An unset variable and an empty one both give the empty string.
std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string withParams(std::string link, const std::string& params) {
  if (!params.empty()) link += "?" + params;
  return link;
}

constexpr std::size_t kLongestPrefixLead = 16;
constexpr std::size_t kLongestDatabaseName = 64;  // the server's limit

// True for a letter followed by letters, digits and "_": a name the server
// reads unquoted, and never a number.
bool plainIdentifier(const std::string& s) {
  // Only ASCII ranges count, so other letters are refused whatever the locale.
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (s.empty() || !letter(s[0])) return false;
  for (const char c : s) {
    if (!letter(c) && !digit(c) && c != '_') return false;
  }
  return true;
}

// What stands before every name testDb and testUser give: the lead from
// TABULON_TEST_DB_PREFIX ("t" when unset or refused), the process id, "_".
struct NamePrefix {
  std::string text;
  std::string refusal;  // why TABULON_TEST_DB_PREFIX was not taken; empty when it was
};

const NamePrefix& namePrefix() {
  // Built once, on first use, and then shared; the process id keeps names of parallel test
  // processes apart, so lead "t" and pid 4242 give "t4242_".
  static const NamePrefix prefix = [] {
    NamePrefix p;
    std::string lead = envOr("TABULON_TEST_DB_PREFIX");
    if (lead.empty()) {
      lead = "t";
    } else if (!plainIdentifier(lead) || lead.size() > kLongestPrefixLead) {
      p.refusal = "TABULON_TEST_DB_PREFIX \"" + lead +
                  "\" is refused: it must be a letter followed by letters, digits and \"_\", "
                  "at most " +
                  std::to_string(kLongestPrefixLead) + " characters";
      lead = "t";
    }
    p.text = lead + std::to_string(::getpid()) + "_";
    return p;
  }();
  return prefix;
}

std::string prefixed(const std::string& name) {
  const NamePrefix& prefix = namePrefix();
  // The refusal is reported on every call, so each test that makes a name fails, not only the
  // first.
  if (!prefix.refusal.empty()) ADD_FAILURE() << prefix.refusal;
  return prefix.text + name;
}

// What this process made on the sandbox servers, dropped when it ends.
struct Made {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> databases;  // socket, name
  std::vector<std::string> users;
};

Made& made() {
  static Made m;
  return m;
}

// A linear search keeps each item once, so a name noted by several tests is dropped only once.
template <typename T>
void noteOnce(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

std::string testDb(const std::string& name) {
  std::string db = prefixed(name);
  // The check runs after prefixing, so the lead and the process id count toward the 64 characters;
  // the name is returned either way.
  if (db.size() > kLongestDatabaseName) {
    ADD_FAILURE() << "database name " << db << " is longer than the server's "
                  << kLongestDatabaseName << " characters";
  }
  return db;
}

std::string testUser(const std::string& name) {
  std::string user = prefixed(name);
  Made& m = made();
  std::lock_guard lock(m.mutex);
  // Users are noted without a socket, so TearDown drops them through the default socket.
  noteOnce(m.users, user);
  return user;
}

std::string sqlName(const std::string& name) {
  std::string out = "`";
  // A backtick inside the name is doubled: a`b becomes `a``b`.
  for (const char c : name) out += c == '`' ? std::string("``") : std::string(1, c);
  return out + "`";
}

std::string sqlText(const std::string& text) {
  std::string out = "'";
  // Quotes are doubled and backslash and NUL escaped, so O'Brien becomes 'O''Brien'.
  for (const char c : text) {
    if (c == '\'') {
      out += "''";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Sandbox::tcpLink(const std::string& db, const std::string& params) const {
  return withParams(user + ":" + password + "@tcp(127.0.0.1:" + std::to_string(port) + ")/" + db,
                    params);
}

std::string Sandbox::unixLink(const std::string& db, const std::string& params) const {
  return withParams(user + ":" + password + "@unix(" + socket + ")/" + db, params);
}

const Sandbox* sandbox() {
  // Read once; a missing socket or a port that atoi reads as 0 (unset or not a number) leaves no
  // sandbox, and every later call then fails the calling test.
  static const Sandbox* const instance = []() -> const Sandbox* {
    auto* s = new Sandbox;
    s->socket = envOr("TABULON_TEST_SOCKET");
    s->port = std::atoi(envOr("TABULON_TEST_PORT").c_str());
    s->user = envOr("TABULON_TEST_USER");
    s->password = envOr("TABULON_TEST_PASSWORD");
    if (s->socket.empty() || s->port == 0) {
      delete s;
      return nullptr;
    }
    return s;
  }();
  if (!instance) {
    ADD_FAILURE() << "no sandbox server: run the tests through scripts/test.sh";
  }
  return instance;
}

std::string runSql(const std::string& sql, const std::string& socket) {
  const Sandbox* s = sandbox();
  if (!s) return "";
  TempDir dir;
  writeFile(dir.path() + "/in.sql", sql);
  // The SQL goes in through a file and shell redirection because runProgram gives its child
  // /dev/null as standard input.
  const RunResult r = runProgram({"/bin/sh", "-c",
                                  "exec mariadb --no-defaults --batch --skip-column-names "
                                  "--default-character-set=utf8mb4 -uroot --socket='" +
                                      (socket.empty() ? s->socket : socket) + "' < in.sql"},
                                 dir.path());
  // A failed run fails the test, but whatever output there was is still returned.
  EXPECT_EQ(r.status, 0) << r.err << "\nSQL: " << sql;
  return r.out;
}

void createDatabase(const std::string& name, const std::string& ddl, const std::string& socket) {
  {
    Made& m = made();
    std::lock_guard lock(m.mutex);
    // Noted before the SQL runs, so TearDown drops the database even when creating it failed part
    // way.
    noteOnce(m.databases, {socket, name});
  }
  const std::string quoted = sqlName(name);
  // Dropping first means a database left behind under the same name brings no old tables into the
  // test.
  runSql("DROP DATABASE IF EXISTS " + quoted + ";\nCREATE DATABASE " + quoted +
             " CHARACTER SET utf8mb4;\nUSE " + quoted + ";\n" + ddl,
         socket);
}

void SandboxCleanup::TearDown() {
  Made& m = made();
  std::lock_guard lock(m.mutex);
  // The empty socket key stands for the default socket, which runSql takes from the sandbox.
  std::map<std::string, std::string> drops;  // socket: statements
  for (const auto& [socket, name] : m.databases) {
    drops[socket] += "DROP DATABASE IF EXISTS " + sqlName(name) + ";\n";
  }
  for (const std::string& user : m.users) {
    drops[""] +=
        "DROP USER IF EXISTS " + sqlText(user) + "@'%', " + sqlText(user) + "@'localhost';\n";
  }
  for (const auto& [socket, sql] : drops) runSql(sql, socket);
  // Clearing the lists keeps a second TearDown from dropping the same names again.
  m.databases.clear();
  m.users.clear();
}

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so pattern then holds the path it made.
  std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them removable.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& dir) {
  RunResult result;
  TempDir io;
  const std::string out_path = io.path() + "/out";
  const std::string err_path = io.path() + "/err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a child that reads input sees end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so argv[0] has to be a full path such as /bin/sh.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  int wstatus = 0;
  // Retried on EINTR so a signal during the wait does not leave the status unread.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A death by signal maps to 128 plus the signal number, as shells report it: signal 9 gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readFile(out_path);
  result.err = readFile(err_path);
  return result;
}

const char* tabulonBinary() {
  const char* chosen = std::getenv("TABULON_TEST_BINARY");
  // An empty TABULON_TEST_BINARY counts as unset and falls back to the TABULON_BINARY macro.
  return chosen != nullptr && *chosen != '\0' ? chosen : TABULON_BINARY;
}

RunResult runTabulon(const std::string& dir) { return runProgram({tabulonBinary()}, dir); }

std::string singleEntryConfig(const std::string& link, const std::string& db_name,
                              const std::string& output_dir) {
  return R"({"output_dir": ")" + output_dir + R"(", "module_name": "example/app", "db_list": [)" +
         R"({"pkg": "model", "const": "AppDb", "db_name": ")" + db_name + R"(", "link": ")" + link +
         R"("}]})";
}

std::string generatedLines(const std::string& db, const std::vector<std::string>& tables) {
  std::string lines;
  for (const std::string& table : tables) {
    lines += "Generated model for db,table: " + db + "," + table + "\n";
  }
  return lines;
}

bool pathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

namespace {

// True when `s` starts with "YYYY/MM/DD HH:MM:SS ".
bool startsWithTimestamp(std::string_view s) {
  // A 'd' in the shape stands for any digit; every other character must match exactly.
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  if (s.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kShape[i] == 'd' ? !digit : s[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::string stripTimestamps(const std::string& err) {
  constexpr std::string_view kWarning = "[mysql] ";
  // 20 is the length of kShape: 19 characters of date and time and the space after them.
  constexpr std::size_t kStampLength = 20;
  std::istringstream in(err);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    // A "[mysql] " lead is kept and only the stamp after it removed, so "[mysql] <stamp> text"
    // becomes "[mysql] text".
    const std::size_t prefix = std::string_view(line).starts_with(kWarning) ? kWarning.size() : 0;
    if (startsWithTimestamp(std::string_view(line).substr(prefix))) {
      out += line.substr(0, prefix) + line.substr(prefix + kStampLength);
    } else {
      // Every line must carry a stamp; one without fails the test but is kept as it stands.
      ADD_FAILURE() << "line without time stamp: " << line;
      out += line;
    }
    // getline drops the line feed, so each line gets one back, including a last line that had
    // none.
    out += '\n';
  }
  return out;
}

}  // namespace tabulon::testing
