// End-to-end runs of the built binary: configuration failures, the table
// listing, the filter and the exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/kept_variable.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A JSON string literal for `s` (the tests only use ASCII without control
// characters, so escaping quotes and backslashes is enough).
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    // For example, a"b\c becomes "a\"b\\c".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One db_list entry; configFor fills in pkg "model" and const "Db" for every entry itself.
struct Entry {
  std::string link;
  std::string db_name;
  std::vector<std::string> tables;  // the filter
};

std::string configFor(const std::vector<Entry>& entries) {
  std::string json = R"({"output_dir": "out", "module_name": "example/app", "db_list": [)";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // A comma separates entries, with none before the first.
    if (i) json += ",";
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict
    // for "literal" + std::string (GCC bug 105329).
    json += R"({"pkg": "model", "const": "Db", "link": )";
    json += jsonString(e.link);
    json += R"(, "db_name": )";
    json += jsonString(e.db_name);
    json += R"(, "table": [)";
    for (std::size_t j = 0; j < e.tables.size(); ++j) {
      if (j) json += ",";
      json += jsonString(e.tables[j]);
    }
    json += "]}";
  }
  return json + "]}";
}

// Overwrites tabulon.json in dir each time, so one TempDir can serve several runs.
RunResult runWith(const TempDir& dir, const std::string& config) {
  writeFile(dir.path() + "/tabulon.json", config);
  return runTabulon(dir.path());
}

// Each case must stop before any table with status 2, print nothing on stdout, and start stderr
// with "panic: ", the message and a blank line.
TEST(RunLoopTest, ConfigurationFailuresStopWithStatusTwo) {
  const struct {
    const char* name;
    std::optional<std::string> config;  // nullopt: no file at all
    std::string message;
  } cases[] = {
      {"missing file", std::nullopt, "read config file error"},
      {"empty file", "", "unmarshal config file error"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "unmarshal config file error"},
      {"two documents", "{} {}", "unmarshal config file error"},
      {"wrong kind", R"({"output_dir": 5})", "unmarshal config file error"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // For the missing-file case nothing is written, so the directory holds no tabulon.json.
    if (c.config) writeFile(dir.path() + "/tabulon.json", *c.config);
    const RunResult r = runTabulon(dir.path());
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_THAT(r.err, StartsWith("panic: " + c.message + "\n\n")) << c.name;
  }
}

TEST(RunLoopTest, EmptyDocumentsRunNothing) {
  // An empty object, JSON null, and an object with only an unknown member wrapped in whitespace
  // all parse, have no entries, and run silently.
  for (const char* config : {"{}", "null", " \n{ \"comment\": [1, {\"x\": null}] }\t"}) {
    TempDir dir;
    const RunResult r = runWith(dir, config);
    EXPECT_EQ(r.status, 0) << config;
    EXPECT_EQ(r.out + r.err, "") << config;
  }
}

TEST(RunLoopTest, ReportsEachPickedTableAndStopsAtAFailedListing) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("run_loop_a");
  const std::string empty = testDb("run_loop_empty");
  createDatabase(db, "CREATE TABLE users (id INT); CREATE TABLE Users2 (id INT);");
  createDatabase(empty);
  TempDir dir;
  // The first entry lists both tables. Entries two to four add only one users line between them.
  // The fifth entry's bad parseTime fails its listing and ends the run, so the sixth entry, though
  // valid, never runs, and its db_name "bad" is never used.
  const RunResult r = runWith(dir, configFor({
                                       {s->tcpLink(db), db, {}},
                                       {s->unixLink(db), db, {"users", "nope", "USERS2"}},
                                       {s->tcpLink(db), db, {"Users"}},
                                       {s->tcpLink(empty), empty, {}},
                                       {s->tcpLink(db) + "?parseTime=maybe", "bad", {}},
                                       {s->tcpLink(db), db, {}},
                                   }));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, generatedLines(db, {"Users2", "users"}) + generatedLines(db, {"users"}));
  // The listing failure is reported on stderr with the driver's own message and leads to status 1.
  EXPECT_EQ(stripTimestamps(r.err), "Failed to get tables:invalid bool value: maybe\n");
}

TEST(RunLoopTest, ListingErrorsCarryTheServersMessage) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const struct {
    std::string link;
    std::string want;
  } cases[] = {
      {s->tcpLink(""), "Failed to get tables:Error 1046 (3D000): No database selected\n"},
      {s->tcpLink("no_such_database_here"),
       "Failed to get tables:Error 1049 (42000): Unknown database 'no_such_database_here'\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = runWith(dir, configFor({{c.link, "no_such_database_here", {}}}));
    EXPECT_EQ(r.status, 1) << c.link;
    EXPECT_EQ(r.out, "") << c.link;
    EXPECT_EQ(stripTimestamps(r.err), c.want) << c.link;
  }
}

TEST(RunLoopTest, TheEmptyLinkTriesTheDefaultAddressWithoutADatabase) {
  TempDir dir;
  // No sandbox is needed; only the prefix is checked, since what the default address answers
  // depends on the machine.
  const RunResult r = runWith(dir, configFor({{"", "x", {}}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(stripTimestamps(r.err), StartsWith("Failed to get tables:"));
}

TEST(RunLoopTest, PasswordsNeverReachTheConsole) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string secret = "S3cret-Pa55word-xyzzy";
  const std::string port = std::to_string(s->port);
  const std::string closed = std::to_string(closedLoopbackPort());  // nothing listens there
  // Each link fails in a different place (wrong login, malformed address, extra parameter, bad
  // escape, closed port, missing socket), and none of the failure messages may echo the password.
  for (const std::string& link : {
           "tabulon:" + secret + "@tcp(127.0.0.1:" + port + ")/db",  // refused login
           "tabulon:" + secret + "@tcp(127.0.0.1:" + port + "/db",   // unterminated address
           "tabulon:" + secret + "@tcp(127.0.0.1:" + port + ")/db?timeout=5",
           "tabulon:" + secret + "@tcp(127.0.0.1:" + port + ")/d%zzb",
           "tabulon:" + secret + "@tcp(127.0.0.1:" + closed + ")/db",
           "tabulon:" + secret + "@unix(/nonexistent/mysql.sock)/db",
       }) {
    TempDir dir;
    const RunResult r = runWith(dir, configFor({{link, "x", {}}}));
    EXPECT_EQ(r.status, 1) << link;
    // stdout and stderr are checked together, since either could leak it.
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(secret))) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Failed to get tables:")) << link;
  }
}

// The link is read from the variable that link_env names when the entry is
// used; an unset or empty variable fails that entry's listing, and an entry
// giving both link and link_env is a configuration error.
TEST(RunLoopTest, LinkEnvReadsTheLinkFromTheEnvironment) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("run_link_env");
  createDatabase(db, "CREATE TABLE users (id INT);");
  const KeptVariable kept("TABULON_TEST_SHOP_LINK");
  // The first entry has a fixed link and always generates; the second reads its link from the
  // variable into a different package, so its file shows whether that entry ran.
  const std::string first = R"({"output_dir": "out", "module_name": "example/app", "db_list": [)"
                            R"({"pkg": "model", "const": "Db", "db_name": ")" +
                            db + R"(", "link": ")" + s->tcpLink(db) + R"("},)";
  const std::string second = R"({"pkg": "other", "const": "Db", "db_name": ")" + db +
                             R"(", "link_env": "TABULON_TEST_SHOP_LINK"}]})";
  const std::string generated = "Generated model for db,table: " + db + ",users\n";
  const struct {
    std::optional<std::string> value;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {s->tcpLink(db), 0, generated + generated, ""},
      {std::nullopt, 1, generated,
       "Failed to get tables:environment variable TABULON_TEST_SHOP_LINK (link_env) is not "
       "set\n"},
      {"", 1, generated,
       "Failed to get tables:environment variable TABULON_TEST_SHOP_LINK (link_env) is "
       "empty\n"},
  };
  for (const auto& c : cases) {
    if (c.value) {
      // Set just before each run; the child process inherits this environment.
      setenv("TABULON_TEST_SHOP_LINK", c.value->c_str(), 1);
    } else {
      unsetenv("TABULON_TEST_SHOP_LINK");
    }
    TempDir dir;
    const RunResult r = runWith(dir, first + second);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.out, c.out) << c.err;
    EXPECT_EQ(stripTimestamps(r.err), c.err);
    // other/users.go exists only when the variable gave a usable link.
    EXPECT_EQ(pathExists(dir.path() + "/out/other/users.go"), c.status == 0) << c.err;
  }

  TempDir dir;
  const RunResult both =
      runWith(dir, R"({"db_list": [{"link": "u@/d", "link_env": "TABULON_TEST_SHOP_LINK"}]})");
  EXPECT_EQ(both.status, 2);
  EXPECT_THAT(both.err, StartsWith("panic: unmarshal config file error\n\ntabulon.json: member "
                                   "db_list[0]: link and link_env are both given; keep one\n"));
}

// Without db_name the columns come from the link's database; a db_name
// that names another database fails each table (with a warning first) and
// leaves the files as they are, in every mode.
TEST(RunLoopTest, DbNameDefaultsToTheLinksDatabaseAndAWrongOneFailsEachTable) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("run_loop_db_name");
  createDatabase(db, "CREATE TABLE users (id INT, nick VARCHAR(20));");
  TempDir dir;
  // No db_name here, so the columns must come from the database named in the link.
  RunResult r = runWith(dir, R"({"output_dir": "out", "module_name": "example/app", )"
                             R"("db_list": [{"pkg": "model", "const": "Db", "link": )" +
                                 jsonString(s->tcpLink(db)) + "}]}");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, generatedLines(db, {"users"}));
  const std::string model = readFile(dir.path() + "/out/model/users.go");
  // The column nick appears only if the columns really came from the link's database.
  EXPECT_THAT(model, HasSubstr("\tNick "));

  // Same link, but db_name now names another database, and the same directory keeps the good
  // users.go from the first run.
  writeFile(dir.path() + "/tabulon.json", configFor({{s->tcpLink(db), "billing", {}}}));
  const std::string failed =
      "Failed to generate model for table users: table \"users\" has no columns in database "
      "\"billing\": db_name must name the database the link opens\n";
  const std::string warning =
      "warning: tabulon.json: db_list[0].db_name \"billing\" differs from "
      "the database \"" +
      db + "\" of its link\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--jobs", "2"}, {"--strict"}, {"--check"}, {"--check", "--strict"}}) {
    std::vector<std::string> argv = {tabulonBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    r = runProgram(argv, dir.path());
    // The size test guards the index; with {"--check", "--strict"} check is true and the status is
    // 3, with {"--strict"} it is 1, and with no flag or --jobs it is 0.
    const bool check = args.size() && args[0] == "--check";
    const bool strict = args.size() && args.back() == "--strict";
    EXPECT_EQ(r.status, check ? 3 : strict ? 1 : 0) << args.size();
    // The db_name warning is printed in every mode except check mode, always before the table
    // failure.
    EXPECT_EQ(stripTimestamps(r.err), check ? failed : warning + failed);
    // A failed table never overwrites the file written by the earlier good run.
    EXPECT_EQ(readFile(dir.path() + "/out/model/users.go"), model);
  }
}

// --strict makes one failed table among good ones end the run with status
// 1, after every other table was written.
TEST(RunLoopTest, StrictFailsTheRunWhenATableFailed) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("run_loop_strict");
  // clash has a backquote as its column default, which fails that table, while a and z on either
  // side are good.
  createDatabase(db,
                 "CREATE TABLE a (id INT); CREATE TABLE clash (id INT, x VARCHAR(5) DEFAULT '`');"
                 "CREATE TABLE z (id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", configFor({{s->tcpLink(db), db, {}}}));
  for (bool strict : {false, true}) {
    const RunResult r = runProgram(strict ? std::vector<std::string>{tabulonBinary(), "--strict"}
                                          : std::vector<std::string>{tabulonBinary()},
                                   dir.path());
    EXPECT_EQ(r.status, strict ? 1 : 0);
    // In both modes a and z are written, so --strict changes only the exit status.
    EXPECT_EQ(r.out, generatedLines(db, {"a", "z"}));
    EXPECT_THAT(r.err, HasSubstr("Failed to generate model for table clash: "));
  }
}

}  // namespace
}  // namespace tabulon::testing
