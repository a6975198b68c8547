// Login and session set-up against the sandbox server: authentication
// methods, collation and character set, session settings, packet limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "schema/database.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// An unset variable yields an empty string, so a test run without the credential variables logs in
// with an empty user rather than crashing on a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

LinkSettings sandboxSettings() {
  const Sandbox* s = sandbox();
  LinkSettings settings;
  if (!s) return settings;
  settings.User = s->user;
  settings.Password = s->password;
  settings.Address = "127.0.0.1:" + std::to_string(s->port);
  return settings;
}

// The first column of the first row of `sql`, run on a fresh handle.
// Warnings go to `warnings` when given.
Result<std::string> firstValue(const LinkSettings& settings, const std::string& sql,
                               testing::RecordedWarnings* warnings = nullptr) {
  // Used only when the caller passes no recorder, so the Database always has somewhere to send
  // warnings.
  testing::RecordedWarnings ignored;
  Database db(settings, warnings != nullptr ? *warnings : ignored);
  std::string value;
  // The callback sees every row, but only the first assignment sticks while value is non-empty. A
  // NULL in the first column is reported as the text "NULL".
  auto ok = db.query(sql, [&](Row row) -> Result<void> {
    if (value.empty()) value = std::string(row[0].value_or("NULL"));
    return {};
  });
  // A failed connect or query is passed on unchanged, so callers can compare the exact server or
  // client message.
  if (!ok) return std::unexpected(ok.error());
  return value;
}

// Three logins are covered: an ed25519 account, a native-password account, and that same account
// with native passwords refused or a wrong password.
TEST(ConnectionSessionTest, AuthenticationMethods) {
  ASSERT_TRUE(sandbox());
  LinkSettings ed = sandboxSettings();
  ed.User = env("TABULON_TEST_ED25519_USER");
  ed.Password = env("TABULON_TEST_ED25519_PASSWORD");
  auto ed_user = firstValue(ed, "SELECT CURRENT_USER()");
  ASSERT_TRUE(ed_user) << ed_user.error().message;
  // The account is matched as created on the server, with its '%' host part.
  EXPECT_EQ(*ed_user, "tabulon_ed@%");

  LinkSettings native = sandboxSettings();
  native.User = env("TABULON_TEST_NATIVE_USER");
  native.Password = env("TABULON_TEST_NATIVE_PASSWORD");
  EXPECT_TRUE(firstValue(native, "SELECT 1"));

  // The same native-password account is refused before any SQL runs, and a warning line records
  // the plugin that could not be used.
  native.allowNativePasswords = false;
  testing::RecordedWarnings warnings;
  auto refused = firstValue(native, "SELECT 1", &warnings);
  // The warnings are read before the assertions, so the recorded text can be compared even if the
  // refusal check fails.
  const std::string err = warnings.text();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "this user requires mysql native password authentication");
  EXPECT_EQ(err,
            "[mysql] could not use requested auth plugin 'mysql_native_password': this user "
            "requires mysql native password authentication\n");

  native.allowNativePasswords = true;
  // With native passwords allowed again, only the password differs, so the failure must come from
  // the server as error 1045.
  native.Password = "wrong";
  auto denied = firstValue(native, "SELECT 1");
  ASSERT_FALSE(denied);
  EXPECT_THAT(denied.error().message, MatchesRegex("Error 1045 \\(28000\\): Access denied.*"));
}

// Each case opens a fresh connection with its own collation and charset list, then reads back what
// the server uses. The cases show the rules. An unknown collation with no charset list falls back
// to the default. The same collation with an explicit charset is an error. Unknown sets in the
// list are skipped until one works. When none work, the error names the last one tried.
TEST(ConnectionSessionTest, CollationAndCharset) {
  ASSERT_TRUE(sandbox());
  const struct {
    std::string collation;
    std::vector<std::string> charset;
    std::string want;  // @@collation_connection or the error
  } cases[] = {
      {"", {}, "utf8mb4_general_ci"},
      {"utf8mb4_unicode_ci", {}, "utf8mb4_unicode_ci"},
      {"latin1_swedish_ci", {}, "latin1_swedish_ci"},
      {"utf8mb4_bin", {}, "utf8mb4_bin"},
      {"nonsense", {}, "utf8mb4_general_ci"},
      {"nonsense", {"utf8mb4"}, "unknown collation: \"nonsense\""},
      {"", {"latin1"}, "latin1_swedish_ci"},
      {"", {"no_such_set", "utf8mb3"}, "utf8mb3_general_ci"},
      {"utf8mb4_unicode_ci", {"utf8mb4"}, "utf8mb4_unicode_ci"},
      {"", {"no_such_set", "other_bad"}, "Error 1115 (42000): Unknown character set: 'other_bad'"},
  };
  for (const auto& c : cases) {
    LinkSettings settings = sandboxSettings();
    settings.collation = c.collation;
    settings.charset = c.charset;
    auto got = firstValue(settings, "SELECT @@collation_connection");
    // A value and an error message are compared against the same field, so one table holds both
    // successes and failures.
    EXPECT_EQ(got ? *got : got.error().message, c.want) << c.collation << " " << c.charset.size();
  }
}

TEST(ConnectionSessionTest, SessionSettingsAndPacketLimit) {
  ASSERT_TRUE(sandbox());
  LinkSettings settings = sandboxSettings();
  // Values are SQL text: sql_mode needs its quotes, while wait_timeout is a bare number.
  settings.SessionSettings = {{"sql_mode", "'TRADITIONAL'"}, {"wait_timeout", "123"}};
  auto mode = firstValue(settings, "SELECT CONCAT(@@sql_mode, ' ', @@wait_timeout)");
  ASSERT_TRUE(mode) << mode.error().message;
  // TRADITIONAL is a combination mode, so the expanded @@sql_mode contains STRICT_TRANS_TABLES
  // rather than the word TRADITIONAL.
  EXPECT_THAT(*mode, HasSubstr("STRICT_TRANS_TABLES"));
  // The leading space ties the match to the value after the CONCAT separator, not to some digits
  // inside the mode list.
  EXPECT_THAT(*mode, HasSubstr(" 123"));

  // An unknown variable makes the connection set-up fail, so even SELECT 1 never runs.
  settings.SessionSettings = {{"no_such_variable", "1"}};
  auto rejected = firstValue(settings, "SELECT 1");
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message,
            "Error 1193 (HY000): Unknown system variable 'no_such_variable'");

  LinkSettings small = sandboxSettings();
  // The query text is 21 bytes: "SELECT " is 7 and "'twenty bytes'" is 14. With the command byte
  // that makes 22, which is over the limit of 20.
  small.maxAllowedPacket = 20;
  testing::RecordedWarnings warnings;
  Database db(small, warnings);
  auto refused = db.query("SELECT 'twenty bytes'", [](Row) -> Result<void> { return {}; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "packet for query is too large.");
}

// Sets the server's max_allowed_packet while it lives and puts back the value
// the server had, also when an assertion ends the test early. Tests that use
// it change what every other session sees, so they run alone (RUN_SERIAL).
class GlobalPacketLimit {
 public:
  // The current global value is read on its own connection before the change, so the destructor
  // can put it back.
  explicit GlobalPacketLimit(int bytes) {
    auto saved = firstValue(sandboxSettings(), "SELECT @@GLOBAL.max_allowed_packet");
    // The constant is used only when the server's value could not be read.
    saved_ = saved ? *saved : "67108864";
    runSql("SET GLOBAL max_allowed_packet = " + std::to_string(bytes));
  }
  // It is restored even when the test fails, because ASSERT returns from the test body and the
  // destructor still runs.
  ~GlobalPacketLimit() { runSql("SET GLOBAL max_allowed_packet = " + saved_); }
  // Copies are not allowed, so the restore runs exactly once.
  GlobalPacketLimit(const GlobalPacketLimit&) = delete;
  GlobalPacketLimit& operator=(const GlobalPacketLimit&) = delete;

 private:
  std::string saved_;
};

// A limit taken from the server: one less than its max_allowed_packet.
TEST(ServerWideSettingTest, PacketLimitTakenFromTheServer) {
  ASSERT_TRUE(sandbox());
  const GlobalPacketLimit limit(65536);
  LinkSettings asking = sandboxSettings();
  // Zero asks the client to take its limit from the server. With the global value of 65536, that
  // limit is 65535.
  asking.maxAllowedPacket = 0;
  testing::RecordedWarnings warnings;
  Database db(asking, warnings);
  // 65535 bytes with the command byte: just within the limit.
  const std::string fits = "SELECT '" + std::string(65535 - 1 - 9, 'x') + "'";
  // The wrapper "SELECT '" plus the closing quote is 9 bytes, so fits is 65525 + 9 = 65534 bytes,
  // and the command byte brings it to exactly 65535.
  ASSERT_EQ(fits.size() + 1, 65535u);
  auto ok = db.query(fits, [](Row) -> Result<void> { return {}; });
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().message);
  // One added space makes 65536 bytes, one over the limit.
  auto too_large = db.query(fits + " ", [](Row) -> Result<void> { return {}; });
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message, "packet for query is too large.");
  // Refused unsent: the connection still works.
  EXPECT_TRUE(db.query("SELECT 1", [](Row) -> Result<void> { return {}; }));
  // A parameter as large as the whole query, plus one more, also exceeds the limit on the
  // parameterised path.
  const std::string_view params[] = {std::string_view(fits), "x"};
  auto prepared = db.queryWithParams("SELECT ?, ?", params, [](Row) -> Result<void> { return {}; });
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().message, "packet for query is too large.");
}

TEST(ConnectionSessionTest, InterpolatedParametersAreEscaped) {
  ASSERT_TRUE(sandbox());
  // 0xbf 0x27 is a single gbk character in some clients' view and a byte
  // followed by a quote in others': escaping must follow the set in use.
  const std::string tricky = "it's a \"q\" \\ \n \x1a end \xbf' or 1=1 -- ";
  const struct {
    std::string sql_mode;
    std::vector<std::string> charset;
  } cases[] = {
      {"''", {}},
      {"'NO_BACKSLASH_ESCAPES'", {}},
      {"''", {"gbk"}},
      {"'NO_BACKSLASH_ESCAPES'", {"gbk"}},
  };
  // Each combination of sql_mode and charset gets its own connection, because both decide how
  // quotes and backslashes in the interpolated literal must be escaped.
  for (const auto& c : cases) {
    const std::string& mode = c.sql_mode;
    LinkSettings settings = sandboxSettings();
    // Parameters are written into the SQL text on the client instead of being sent separately, so
    // escaping is the client's job.
    settings.interpolateParams = true;
    settings.charset = c.charset;
    // NO_BACKSLASH_ESCAPES makes the server treat backslash as an ordinary character, so the
    // escaping must change with the mode.
    settings.SessionSettings = {{"sql_mode", mode}};
    testing::RecordedWarnings warnings;
    Database db(settings, warnings);
    std::string got;
    const std::string_view params[] = {tricky};
    auto ok = db.queryWithParams("SELECT ?", params, [&](Row row) -> Result<void> {
      got = std::string(row[0].value_or(""));
      return {};
    });
    ASSERT_TRUE(ok) << mode << ": " << ok.error().message;
    // A byte-for-byte round trip shows that no quote ended the literal early and no escape was
    // lost.
    EXPECT_EQ(got, tricky) << mode << " " << c.charset.size();
  }
}

TEST(ConnectionSessionTest, CapabilityFlags) {
  ASSERT_TRUE(sandbox());
  const std::string database = testDb("conn_flags");
  // One row is enough to tell the affected-rows and found-rows counts apart.
  createDatabase(database, "CREATE TABLE t (a INT); INSERT INTO t VALUES (1);");
  auto none = [](Row) -> Result<void> { return {}; };
  // All three flags are switched together, so each pass checks them all on or all off.
  for (const bool on : {false, true}) {
    LinkSettings settings = sandboxSettings();
    settings.compress = on;
    settings.multiStatements = on;
    settings.clientFoundRows = on;
    {
      testing::RecordedWarnings warnings;
      Database db(settings, warnings);
      std::string compression;
      ASSERT_TRUE(db.query("SHOW SESSION STATUS LIKE 'Compression'", [&](Row row) -> Result<void> {
        // In SHOW STATUS the second column holds the value.
        compression = std::string(row[1].value_or(""));
        return {};
      }));
      EXPECT_EQ(compression, on ? "ON" : "OFF");
      // With found rows, an UPDATE that changes nothing reports the row it
      // matched.
      ASSERT_TRUE(db.query("UPDATE " + database + ".t SET a = a", none));
      std::string count;
      ASSERT_TRUE(db.query("SELECT ROW_COUNT()", [&](Row row) -> Result<void> {
        count = std::string(row[0].value_or(""));
        return {};
      }));
      // SET a = a changes nothing, so the count is 0 unless found rows makes the matched row
      // count.
      EXPECT_EQ(count, on ? "1" : "0");
    }
    testing::RecordedWarnings warnings;
    Database db(settings, warnings);
    // Two statements in one query are accepted only with multiStatements on; otherwise the query
    // fails.
    auto two = db.query("SELECT 1; SELECT 2", none);
    EXPECT_EQ(two.has_value(), on) << (two ? "" : two.error().message);
  }
}

TEST(ConnectionSessionTest, RejectReadOnly) {
  ASSERT_TRUE(sandbox());
  const std::string database = testDb("conn_read_only");
  createDatabase(database, "CREATE TABLE t (a INT);");
  // Both passes cause the same read-only failure. Only the error reported to the caller differs.
  for (const bool reject : {false, true}) {
    LinkSettings settings = sandboxSettings();
    settings.rejectReadOnly = reject;
    testing::RecordedWarnings warnings;
    Database db(settings, warnings);
    auto none = [](Row) -> Result<void> { return {}; };
    // A READ ONLY transaction makes the next INSERT fail with error 1792.
    ASSERT_TRUE(db.query("START TRANSACTION READ ONLY", none));
    auto refused = db.query("INSERT INTO " + database + ".t VALUES (1)", none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              reject ? "bad connection"
                     : "Error 1792 (25006): Cannot execute statement in a READ ONLY transaction")
        << reject;
  }
}

TEST(ConnectionSessionTest, TransportChoices) {
  ASSERT_TRUE(sandbox());
  // The transport cases show the expected outcomes. tcp6 with an IPv4 literal finds no address.
  // The unix case uses the sandbox's socket path. A comma-separated address is not split, so it is
  // looked up as one host name.
  const Sandbox* s = sandbox();
  const struct {
    std::string network;
    std::string address;
    std::string want;  // "ok" or the error
  } cases[] = {
      {"tcp", "localhost:" + std::to_string(s->port), "ok"},
      {"tcp4", "localhost:" + std::to_string(s->port), "ok"},
      {"tcp6", "127.0.0.1:" + std::to_string(s->port),
       "dial tcp6: no suitable address found for 127.0.0.1"},
      {"unix", s->socket, "ok"},
      {"tcp", "127.0.0.1,localhost:" + std::to_string(s->port),
       "dial tcp: lookup 127.0.0.1,localhost: no such host"},
  };
  for (const auto& c : cases) {
    LinkSettings settings = sandboxSettings();
    settings.Network = c.network;
    settings.Address = c.address;
    auto got = firstValue(settings, "SELECT 1");
    EXPECT_EQ(got ? "ok" : got.error().message, c.want) << c.network << " " << c.address;
  }
}

// All configuration comes from tabulon.json: the client library's
// environment variables and option files, set to values that would change
// where and as whom it connects, change nothing.
TEST(ConnectionSessionTest, NothingComesFromTheEnvironment) {
  const Sandbox* s = sandbox();
  ASSERT_TRUE(s);
  // The test runs the tabulon binary twice on the same tabulon.json, once clean and once with
  // option files and environment variables that point elsewhere. It then requires the outputs to
  // be identical.
  const std::string database = testDb("conn_env");
  createDatabase(database, "CREATE TABLE t (a INT);");
  const std::string port = std::to_string(s->port);
  // The ed25519 entry's link uses the credentials from the environment, because that account is
  // separate from the sandbox user.
  const std::string ed = env("TABULON_TEST_ED25519_USER") + ":" +
                         env("TABULON_TEST_ED25519_PASSWORD") + "@tcp(127.0.0.1:" + port + ")";
  // Each run ends at its last entry, whose listing fails.
  const std::vector<std::pair<std::string, std::string>> runs[] = {
      {{"tcp", s->tcpLink(database)},
       {"unix", s->unixLink(database)},
       {"ed25519", ed + "/" + database},  // its method is a plugin loaded from disk
       {"portzero", s->user + ":" + s->password + "@tcp(127.0.0.1:0)/" + database}},
      {{"nopassword", s->user + "@tcp(127.0.0.1:" + port + ")/" + database}},
  };
  // HOME and the two *_HOME variables below point here, so both option file names are found
  // wherever the library looks.
  TempDir files;  // option files in every place the library might look
  const std::string options =
      "[client]\nuser=nobody\npassword=wrong\nport=1\nhost=192.0.2.1\n"
      "socket=/nonexistent.sock\nprotocol=socket\n"
      "[client-server]\nport=1\n[client-mariadb]\nuser=nobody\n";
  writeFile(files.path() + "/.my.cnf", options);
  writeFile(files.path() + "/my.cnf", options);
  const std::vector<std::string> hostile = {
      "MYSQL_TCP_PORT=" + port,  // where port 0 would otherwise go
      "MYSQL_UNIX_PORT=/nonexistent.sock",
      "MARIADB_UNIX_PORT=/nonexistent.sock",
      "MYSQL_HOST=192.0.2.1",
      "MYSQL_PWD=" + s->password,
      "MARIADB_PLUGIN_DIR=/nonexistent",
      "HOME=" + files.path(),
      "MYSQL_HOME=" + files.path(),
      "MARIADB_HOME=" + files.path(),
      "USER=" + s->user,
      "LOGNAME=" + s->user};

  // Each run becomes one tabulon.json listing every entry's package, database and link. The first
  // run makes three tables and then fails on port 0. The second has only the password-less link,
  // which must be refused.
  for (const auto& entries : runs) {
    std::string config = R"({"output_dir": "out", "module_name": "example/app", "db_list": [)";
    for (const auto& [pkg, link] : entries) {
      // Every entry except the first is preceded by a comma, keeping the JSON array valid.
      config += std::string(pkg == entries.front().first ? "" : ",") + R"({"pkg": ")" + pkg +
                R"(", "const": "Db", "db_name": ")" + database + R"(", "link": ")" + link + R"("})";
    }
    config += "]}";
    std::string outputs[2];
    for (const bool with_environment : {false, true}) {
      TempDir dir;
      writeFile(dir.path() + "/tabulon.json", config);
      // env sets the NAME=VALUE arguments for the child only, so the test process keeps its own
      // environment.
      std::vector<std::string> argv = {"/usr/bin/env"};
      if (with_environment) argv.insert(argv.end(), hostile.begin(), hostile.end());
      argv.push_back(tabulonBinary());
      const RunResult r = runProgram(argv, dir.path());
      // Each run ends in a failing entry, so the exit status is 1 in both environments.
      EXPECT_EQ(r.status, 1) << r.err;
      // Timestamps are removed so the two runs can be compared as text.
      outputs[with_environment] = r.out + stripTimestamps(r.err);
      for (const auto& [pkg, link] : entries) {
        // A package that never got generated adds whatever readFile yields. The same must happen
        // in both runs for the outputs to match.
        outputs[with_environment] += pkg + ": " + readFile(dir.path() + "/out/" + pkg + "/t.go");
      }
    }
    // Identical output means neither the option files nor the variables changed a host, port,
    // socket, user, password or plugin directory.
    EXPECT_EQ(outputs[1], outputs[0]);
    if (entries.size() > 1) {
      // The three entries before the port-zero one each produce table t.
      EXPECT_THAT(outputs[0], HasSubstr(generatedLines(database, {"t", "t", "t"})));
      EXPECT_THAT(outputs[0], HasSubstr("Failed to get tables:dial tcp 127.0.0.1:0: connect: "
                                        "connection refused\n"));
    } else {
      // The password-less link is refused even though MYSQL_PWD holds the right password.
      EXPECT_THAT(outputs[0], HasSubstr("Failed to get tables:Error 1045 (28000): Access denied"));
    }
  }
}

}  // namespace
}  // namespace tabulon::testing
