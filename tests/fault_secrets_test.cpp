// Every failing path that prints, run with a distinctive password in the
// connection string: the password never reaches standard output or error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/kept_variable.hpp"
#include "support/loopback.hpp"
#include "support/loopback_proxy.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kSecret[] = "Zq7-unguessable-Pa55-Kestrel";

// A database testDb(`name`) with two tables that the user of the same name
// (testUser(`name`)), whose password is kSecret, may read over TCP and over
// the socket; returns that name. Each test uses its own name, so tests
// running side by side do not disturb each other.
std::string createSecretUser(const std::string& name) {
  const std::string db = testDb(name);
  const std::string user = testUser(name);
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  std::string sql;
  for (const char* host : {"%", "localhost"}) {
    const std::string account = "'" + user + "'@'" + host + "'";
    sql += "DROP USER IF EXISTS " + account + ";\nCREATE USER " + account + " IDENTIFIED BY '" +
           kSecret + "';\nGRANT SELECT ON " + db + ".* TO " + account + ";\n";
  }
  runSql(sql);
  return db;
}

struct Case {
  std::string name;
  std::string link;
  int status;                      // 1: the listing fails, 0: tables fail
  std::string output_dir = "out";  // "blocker" is a regular file
};

// Runs the case, with --check when `check` is set, and returns standard
// error without time stamps. Check mode fails where the run fails, with
// status 3.
std::string expectNoSecret(const Case& c, const std::string& dir, bool check) {
  writeFile(dir + "/blocker", "a regular file");
  writeFile(dir + "/tabulon.json", singleEntryConfig(c.link, "x", c.output_dir));
  const RunResult r = check ? runProgram({tabulonBinary(), "--check"}, dir) : runTabulon(dir);
  const std::string mode = check ? " (--check)" : "";
  EXPECT_EQ(r.status, check ? 3 : c.status) << c.name << mode << "\n" << r.err << r.out;
  EXPECT_NE(r.err, "") << c.name << mode << ": the path printed nothing";
  EXPECT_THAT(r.out, Not(HasSubstr(kSecret))) << c.name << mode << "\n" << r.out;
  EXPECT_THAT(r.err, Not(HasSubstr(kSecret))) << c.name << mode << "\n" << r.err;
  return stripTimestamps(r.err);
}

// Both modes on the case.
void expectNoSecret(const Case& c) {
  for (const bool check : {false, true}) {
    TempDir dir;
    expectNoSecret(c, dir.path(), check);
  }
}

TEST(FaultSecretsTest, BadLinksOfEveryKindNeverShowThePassword) {
  const std::string login = std::string("someone:") + kSecret + "@";
  const std::string tcp = login + "tcp(127.0.0.1:3306)";
  const Case cases[] = {
      {"no slash", tcp, 1},
      {"address not terminated", login + "tcp(127.0.0.1:3306/db", 1},
      {"unescaped parameter", tcp + "/db?loc=Europe/Paris", 1},
      {"bad boolean", tcp + "/db?parseTime=maybe", 1},
      {"duration without unit", tcp + "/db?readTimeout=5", 1},
      {"duration with unknown unit", tcp + "/db?writeTimeout=5 s", 1},
      {"invalid duration", tcp + "/db?timeout=x", 1},
      {"bad timeTruncate", tcp + "/db?timeTruncate=1", 1},
      {"bad maxAllowedPacket", tcp + "/db?maxAllowedPacket=1e9", 1},
      {"bad escape in loc", tcp + "/db?loc=%zz", 1},
      {"bad escape in a session setting", tcp + "/db?sql_mode=%5", 1},
      {"bad escape in connectionAttributes", tcp + "/db?connectionAttributes=%", 1},
      {"bad escape in serverPubKey", tcp + "/db?serverPubKey=%g0", 1},
      {"bad escape in tls", tcp + "/db?tls=%zz", 1},
      {"invalid location", tcp + "/db?loc=..%2Fetc", 1},
      {"unknown time zone", tcp + "/db?loc=Nowhere%2FCity", 1},
      {"strict", tcp + "/db?strict=true", 1},
      {"bad escape in the database name", tcp + "/d%zzb", 1},
      {"unsafe collation", tcp + "/db?interpolateParams=true&collation=gbk_bin", 1},
      {"unknown network", login + "localhost/db", 1},
      {"unknown tls name", tcp + "/db?tls=custom", 1},
      {"server public key", tcp + "/db?serverPubKey=key", 1},
  };
  for (const Case& c : cases) expectNoSecret(c);
}

TEST(FaultSecretsTest, RefusedLoginsAndFailedTablesNeverShowThePassword) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = createSecretUser("fault_secrets_login");
  const std::string port = std::to_string(s->port);
  const std::string tcp = "@tcp(127.0.0.1:" + port + ")/";
  const std::string unix = "@unix(" + s->socket + ")/";
  const std::string good = db + ":" + kSecret;
  const std::string wrong_user = std::string("nobody_here:") + kSecret;
  const std::string wrong_password = db + ":x" + kSecret;
  const Case cases[] = {
      {"unknown user over TCP", wrong_user + tcp + db, 1},
      {"unknown user over the socket", wrong_user + unix + db, 1},
      {"wrong password over TCP", wrong_password + tcp + db, 1},
      {"wrong password over the socket", wrong_password + unix + db, 1},
      {"database not granted", good + tcp + "mysql", 1},
      {"unknown session variable", good + tcp + db + "?no_such_variable=1", 1},
      {"refused sql_mode", good + tcp + db + "?sql_mode=%27NOT_A_MODE%27", 1},
      {"required TLS from a plain server", good + tcp + db + "?tls=skip-verify", 1},
      {"verified TLS over a socket", good + unix + db + "?tls=true", 1},
      {"unknown collation", good + tcp + db + "?charset=utf8mb4&collation=nonsense", 1},
      {"every charset refused", good + tcp + db + "?charset=nope1,nope2", 1},
      {"native passwords not allowed", good + tcp + db + "?allowNativePasswords=false", 1},
      {"table failures: output directory is a file", good + tcp + db, 0, "blocker"},
  };
  for (const Case& c : cases) expectNoSecret(c);
}

TEST(FaultSecretsTest, TablesCutOffFromTheServerNeverShowThePassword) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = createSecretUser("fault_secrets_cut");
  ProxyPlan stopped;
  stopped.serve_connections = 1;
  ProxyPlan cut;
  cut.after_client_text = "INFORMATION_SCHEMA";
  cut.server_bytes_before_fault = 30;
  cut.fault = ProxyPlan::Fault::kCut;
  for (const ProxyPlan& plan : {stopped, cut}) {
    for (const bool check : {false, true}) {
      LoopbackProxy proxy(s->port, plan);
      TempDir dir;
      const std::string link =
          db + ":" + kSecret + "@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/" + db;
      EXPECT_THAT(expectNoSecret({"per-table connection failures", link, 0}, dir.path(), check),
                  HasSubstr("Failed to generate model for table b: "));
    }
  }
}

// A password holding "/" moves the split of a link without "/dbname", or
// whose last "/" lies inside the password: its parts land in the network, the
// database name or a parameter. Such a link is shown as "***" whole; the
// rest of each message stays as it is.
TEST(FaultSecretsTest, MistypedLinksNeverShowAPartOfThePassword) {
  int closed_port = 0;
  close(listenLoopback(closed_port));
  const std::string first = "Zq7-unguessable", second = "Pa55-Kestrel";
  const std::string login = "someone:" + first + "/";
  const std::string located = "someone:" + first + "(x)/";
  const std::string address = "127.0.0.1:" + std::to_string(closed_port);
  const std::string at = "@tcp(" + address + ")";
  // The last "@" stands after the last "/": it may end the password, so
  // nothing of the link shows.
  const std::string shown = "***";
  const struct {
    std::string link;
    std::string want;
  } cases[] = {
      {login + second + at, "default addr for network '***' unknown"},
      // No "@" at all: the login reads as the network.
      {login + second + "?tls=Kestrel", "default addr for network '***' unknown"},
      {login + "Pa55%zzKestrel" + at,
       "invalid dbname \"" + shown + "\": invalid URL escape \"***\""},
      {login + "Pa55?parseTime=Kestrel" + at, "invalid bool value: " + shown},
      {login + "Pa55?timeout=5Kestrel" + at,
       "time: unknown unit \"***\" in duration \"" + shown + "\""},
      {login + "Pa55?timeTruncate=Kestrel" + at, "invalid timeTruncate value: " + shown +
                                                     ", error: time: invalid duration \"" + shown +
                                                     "\""},
      {login + "Pa55?maxAllowedPacket=Kestrel" + at,
       "strconv.ParseInt: parsing \"" + shown + "\": invalid syntax"},
      {login + "Pa55?loc=Kestrel" + at, "unknown time zone " + shown},
      // With an address, the network passes the parser's own checks.
      {located + "Pa55?tls=Kes%2Ftrel" + at, "invalid value / unknown config name: " + shown},
      {located + "Pa55?serverPubKey=Kes%2Ftrel" + at,
       "invalid value / unknown server pub key name: " + shown},
      {login + "Pa55?serverPubKey=Kes%zztrel" + at,
       "invalid value for server pub key name: invalid URL escape \"***\""},
      {login + "Pa55?x=Kes%zztrel" + at, "invalid URL escape \"***\""},
      // Parsed, then refused by the set-up, which names the network.
      {located + second + "?connectionAttributes=a:b@c", "dial ***: unknown network ***"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json", singleEntryConfig(c.link, "x"));
    // Check mode fails the same way, and its warning about the database
    // name (which such a link puts inside the password) hides it too.
    for (const bool check : {false, true}) {
      const RunResult r =
          check ? runProgram({tabulonBinary(), "--check"}, dir.path()) : runTabulon(dir.path());
      EXPECT_EQ(r.status, check ? 3 : 1) << c.link;
      // The run logs check mode's warning about the database name, hidden
      // the same way, before the failure.
      std::string err = stripTimestamps(r.err);
      if (!check && err.starts_with("warning: tabulon.json: db_list[0].db_name ")) {
        err.erase(0, err.find('\n') + 1);
      }
      EXPECT_EQ(err, "Failed to get tables:" + c.want + "\n") << c.link;
      for (const std::string& part : {first, second, std::string("Kes"), std::string("trel")}) {
        EXPECT_THAT(r.out + r.err, Not(HasSubstr(part))) << c.link << "\n" << r.out;
      }
    }
  }
}

// A link read through link_env is shown no more than one written in the
// file, in the run and in check mode; a missing variable is named, and its
// value, when there is one, never shown.
TEST(FaultSecretsTest, LinksFromTheEnvironmentNeverShowThePassword) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = createSecretUser("fault_secrets_env");
  const KeptVariable kept("TABULON_TEST_SECRET_LINK");
  const std::string tcp = "@tcp(127.0.0.1:" + std::to_string(s->port) + ")/";
  const std::optional<std::string> links[] = {
      db + ":x" + kSecret + tcp + db,  // refused login
      "someone:" + std::string(kSecret) + "(x)/" + kSecret + "?connectionAttributes=a:b" + tcp,
      // The last "/" inside the password: it would be read as the network.
      "someone:" + std::string(kSecret) + "/x?parseTime=maybe@tcp(127.0.0.1:1)",
      std::nullopt,
  };
  for (const auto& link : links) {
    if (link) {
      setenv("TABULON_TEST_SECRET_LINK", link->c_str(), 1);
    } else {
      unsetenv("TABULON_TEST_SECRET_LINK");
    }
    for (const bool check : {false, true}) {
      TempDir dir;
      writeFile(dir.path() + "/tabulon.json",
                R"({"output_dir": "out", "module_name": "example/app", "db_list": [)"
                R"({"pkg": "model", "const": "AppDb", "db_name": "x", )"
                R"("link_env": "TABULON_TEST_SECRET_LINK"}]})");
      const RunResult r =
          check ? runProgram({tabulonBinary(), "--check"}, dir.path()) : runTabulon(dir.path());
      const std::string shown = link.value_or("(unset)");
      EXPECT_EQ(r.status, check ? 3 : 1) << shown << "\n" << r.err;
      EXPECT_THAT(r.err, HasSubstr("Failed to get tables:")) << shown;
      EXPECT_THAT(r.out + r.err, Not(HasSubstr(kSecret))) << shown << "\n" << r.out << r.err;
      if (!link) {
        EXPECT_THAT(r.err, HasSubstr("environment variable TABULON_TEST_SECRET_LINK (link_env) "
                                     "is not set\n"));
      }
    }
  }
}

// Values that are no connection strings at all, as a link_env naming the
// wrong variable or a mistyped link gives them: each is hidden whole, in the
// run and in check mode, whatever route the parser takes through it.
TEST(FaultSecretsTest, ValuesThatAreNoConnectionStringsNeverShow) {
  const KeptVariable kept("TABULON_TEST_SECRET_LINK");
  const std::string secret = "Kv9Sx3Qw7Rm";
  const std::string values[] = {
      "wJalrXUtnFEMI/K7MDENG/bPx" + secret + "EXAMPLEKEY",  // an AWS-style secret key
      "dG9rZW4t/" + secret + "+YWJjZGVm/Z2hp==",            // a base64 token
      "user=app password=" + secret + " host=db",
      "mysql://app:" + secret + "@db.example:3306/shop",       // a URL
      "app:" + secret + "tcp(127.0.0.1:3306)/shop",            // the "@" forgotten
      "app:Kv9/Sx3@Qw7Rm/shop",                                // a password holding "/" and "@"
      "eyJhbGciOiJIUzI1NiJ9." + secret + "/x.c2ln?bmF0=dXJl",  // a token with "?"
      "/" + secret,                                            // a key starting with "/"
  };
  const auto pieces = [](const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) out.push_back(text.substr(i, 4));
    return out;
  };
  for (const std::string& value : values) {
    setenv("TABULON_TEST_SECRET_LINK", value.c_str(), 1);
    for (const bool check : {false, true}) {
      TempDir dir;
      writeFile(dir.path() + "/tabulon.json",
                R"({"output_dir": "out", "module_name": "example/app", "db_list": [)"
                R"({"pkg": "model", "const": "AppDb", "db_name": "x", )"
                R"("link_env": "TABULON_TEST_SECRET_LINK"}]})");
      const RunResult r =
          check ? runProgram({tabulonBinary(), "--check"}, dir.path()) : runTabulon(dir.path());
      EXPECT_EQ(r.status, check ? 3 : 1) << value << "\n" << r.err;
      EXPECT_THAT(r.err, HasSubstr("Failed to get tables:")) << value;
      for (const std::string& piece : pieces(value == values[5] ? "Kv9/Sx3@Qw7Rm" : secret)) {
        EXPECT_THAT(r.out + r.err, Not(HasSubstr(piece))) << value << "\n" << r.out << r.err;
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::testing
