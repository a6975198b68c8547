// Access to the throwaway MariaDB server that scripts/test.sh starts, and to
// the built binary, for the tests that need them.
#ifndef TABULON_TESTS_SUPPORT_SANDBOX_HPP_
#define TABULON_TESTS_SUPPORT_SANDBOX_HPP_

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabulon::testing {

struct Sandbox {
  std::string socket;  // unix socket path
  int port = 0;        // loopback TCP port
  std::string user;    // account with all privileges
  std::string password;

  // "user:password@tcp(127.0.0.1:port)/db" and "user:password@unix(socket)/db".
  std::string tcpLink(const std::string& db, const std::string& params = "") const;
  std::string unixLink(const std::string& db, const std::string& params = "") const;
};

// The sandbox from the environment; fails the calling test (and returns
// nullptr) when scripts/test.sh did not export it.
const Sandbox* sandbox();

// The name this process uses for the database `name` on the sandbox
// servers: a per-process prefix, then `name`. The prefix is
// TABULON_TEST_DB_PREFIX (letters, digits and "_", starting with a letter,
// at most 16 characters; "t" when unset) followed by the process id and
// "_", as in "t4711_shop", so that test runs sharing one server never touch
// each other's databases. Fails the calling test for a prefix it refuses or
// a name longer than the server's 64 characters.
std::string testDb(const std::string& name);

// The name this process uses for the server account `name`, with the prefix
// of testDb. The account is dropped, from the hosts '%' and 'localhost',
// when the process ends (see SandboxCleanup).
std::string testUser(const std::string& name);

// `name` as a quoted identifier and `text` as a string literal in SQL.
std::string sqlName(const std::string& name);
std::string sqlText(const std::string& text);

// Runs SQL statements as root through the mariadb client, over `socket`
// (the plain sandbox server's when empty). Returns the client's standard
// output; fails the calling test on error.
std::string runSql(const std::string& sql, const std::string& socket = "");

// Creates (dropping first) a database named `name` and runs `ddl` in it,
// on the server at `socket` (the plain sandbox server when empty). Tests
// pass names from testDb. The database is dropped when the process ends.
void createDatabase(const std::string& name, const std::string& ddl = "",
                    const std::string& socket = "");

// Drops every database made through createDatabase and every account named
// through testUser, when the test program ends: registered by the main of
// the sandbox tests (tests/support/sandbox_main.cpp).
class SandboxCleanup : public ::testing::Environment {
 public:
  void TearDown() override;
};

// A fresh temporary directory, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] a path) in `dir` with no standard input and returns
// its exit status and both output streams.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& dir);

// The tabulon binary the tests run: the one this build made, or the one
// TABULON_TEST_BINARY names (the portable binary, say).
const char* tabulonBinary();

// Runs tabulonBinary() in `dir`.
RunResult runTabulon(const std::string& dir);

// A tabulon.json with one entry: package "model", constant "AppDb", module
// "example/app". The texts are written into JSON strings as they are.
std::string singleEntryConfig(const std::string& link, const std::string& db_name,
                              const std::string& output_dir = "out");

// The lines a run prints for generating `tables` of database `db`, in that
// order: "Generated model for db,table: <db>,<table>\n" each.
std::string generatedLines(const std::string& db, const std::vector<std::string>& tables);

// True when something (also a dangling symlink) exists at `path`.
bool pathExists(const std::string& path);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Removes "YYYY/MM/DD HH:MM:SS " time stamps at line starts (and after
// "[mysql] "), failing the test if a line lacks one.
std::string stripTimestamps(const std::string& err);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_SANDBOX_HPP_
