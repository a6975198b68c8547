// Authentication methods and broken connections that a MariaDB server cannot
// show, against the fake server in tests/support.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "schema/database.hpp"
#include "support/fake_mysql.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

constexpr const char* kPassword = "Sha2Secret-pw";

LinkSettings fakeSettings(const FakeMysqlServer& server) {
  LinkSettings settings;
  settings.User = "fakeuser";
  settings.Password = kPassword;
  settings.Address = "127.0.0.1:" + std::to_string(server.port());
  return settings;
}

struct Outcome {
  Result<void> result;
  std::string err;  // standard error, time stamps removed
};

Outcome runQuery(const LinkSettings& settings) {
  testing::RecordedWarnings warnings;
  Database db(settings, warnings);
  auto result = db.query("SELECT 1", [](Row) -> Result<void> { return {}; });
  return Outcome{std::move(result), warnings.text()};
}

std::string publicKeyPem() {
  static const std::string pem = [] {
    TempDir dir;
    runProgram({"/usr/bin/openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt",
                "rsa_keygen_bits:2048", "-out", "key.pem"},
               dir.path());
    runProgram({"/usr/bin/openssl", "pkey", "-in", "key.pem", "-pubout", "-out", "pub.pem"},
               dir.path());
    return readFile(dir.path() + "/pub.pem");
  }();
  return pem;
}

TEST(ConnectionFakeTest, RsaMethodsEncryptThePasswordWithoutTls) {
  const std::string pem = publicKeyPem();
  ASSERT_THAT(pem, HasSubstr("BEGIN PUBLIC KEY"));
  const struct {
    std::string method;
    std::size_t scramble_reply;  // bytes sent before the key request
  } methods[] = {{"caching_sha2_password", 32}, {"sha256_password", 0}};
  for (const auto& m : methods) {
    for (const TlsChoice choice : {TlsChoice::kNone, TlsChoice::kPreferred}) {
      FakeScript script;
      script.auth_method = m.method;
      script.public_key_pem = pem;
      FakeMysqlServer server(script);
      LinkSettings settings = fakeSettings(server);
      settings.tls = choice;
      const Outcome out = runQuery(settings);
      const std::string label = m.method + " tls=" + std::to_string(static_cast<int>(choice));
      ASSERT_TRUE(out.result) << label << ": " << out.result.error().message;
      const std::string replies = server.authReplies();
      // The key request, then the 256-byte RSA blob of a 2048-bit key.
      ASSERT_EQ(replies.size(), m.scramble_reply + 1 + 256) << label;
      EXPECT_TRUE(replies[m.scramble_reply] == '\x02' || replies[m.scramble_reply] == '\x01')
          << label;
      EXPECT_THAT(server.received(), Not(HasSubstr(kPassword))) << label;
    }
  }
}

TEST(ConnectionFakeTest, MethodsThatNeedConsent) {
  const struct {
    std::string method;
    bool allowed;
    std::string want;  // "ok" or the error
  } cases[] = {
      {"mysql_clear_password", false,
       "this user requires clear text authentication. If you still want to use it, please add "
       "'allowCleartextPasswords=1' to your DSN"},
      {"mysql_clear_password", true, "ok"},
      {"mysql_old_password", false,
       "this user requires old password authentication. If you still want to use it, please "
       "add 'allowOldPasswords=1' to your DSN."},
      {"mysql_old_password", true, "ok"},
  };
  for (const auto& c : cases) {
    FakeScript script;
    script.auth_method = c.method;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.allowCleartextPasswords = c.allowed && c.method == "mysql_clear_password";
    settings.allowOldPasswords = c.allowed && c.method == "mysql_old_password";
    const Outcome out = runQuery(settings);
    EXPECT_EQ(out.result ? "ok" : out.result.error().message, c.want) << c.method;
    EXPECT_EQ(out.err, "") << c.method;
    if (!c.allowed) {
      // Refused before the method ran: no answer to the switch at all.
      EXPECT_EQ(server.authReplies(), "") << c.method;
      EXPECT_THAT(server.received(), Not(HasSubstr(kPassword))) << c.method;
    } else if (c.method == "mysql_clear_password") {
      EXPECT_EQ(server.authReplies(), std::string(kPassword) + '\0');
    }
  }
}

TEST(ConnectionFakeTest, UnknownMethodIsRefusedWithAWarning) {
  // "sha2_password" lies inside a permitted name.
  for (const std::string method : {"weird_plugin", "sha2_password", "dialog"}) {
    for (const TlsChoice choice : {TlsChoice::kNone, TlsChoice::kPreferred}) {  // guarded or not
      FakeScript script;
      script.auth_method = method;
      FakeMysqlServer server(script);
      LinkSettings settings = fakeSettings(server);
      settings.tls = choice;
      const Outcome out = runQuery(settings);
      ASSERT_FALSE(out.result) << method;
      EXPECT_EQ(out.result.error().message, "this authentication plugin is not supported")
          << method;
      EXPECT_THAT(out.err, MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: "
                                        "unknown auth plugin:" +
                                        method + "\n"))
          << method;
      EXPECT_EQ(server.authReplies(), "") << method;
    }
  }
}

TEST(ConnectionFakeTest, BrokenConnectionsAreInvalid) {
  const struct {
    FakeScript::OnQuery on_query;
    Duration read_timeout;
    std::string cause;  // in the warning
  } cases[] = {
      {FakeScript::OnQuery::kClose, Duration(0), "Lost connection to server during query"},
      {FakeScript::OnQuery::kStall, std::chrono::milliseconds(300),
       "Lost connection to server during query \\(i/o timeout\\)"},
  };
  for (const auto& c : cases) {
    FakeScript script;
    script.on_query = c.on_query;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.readTimeout = c.read_timeout;
    const Outcome out = runQuery(settings);
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().message, "invalid connection");
    EXPECT_THAT(out.err, MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: " + c.cause + "\n")) << c.cause;
  }
}

TEST(ConnectionFakeTest, WriteTimeoutOnAPeerThatStopsReading) {
  FakeScript script;
  script.stop_reading_after_login = true;
  FakeMysqlServer server(script);
  LinkSettings settings = fakeSettings(server);
  settings.writeTimeout = std::chrono::milliseconds(300);
  testing::RecordedWarnings warnings;
  Database db(settings, warnings);
  // Far more than the socket buffers of both ends hold.
  const std::string big = "SELECT '" + std::string(32 << 20, 'x') + "'";
  auto result = db.query(big, [](Row) -> Result<void> { return {}; });
  const std::string err = warnings.text();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "bad connection");
  EXPECT_THAT(err, MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: .*\\(i/o timeout\\)\n"));
}

TEST(ConnectionFakeTest, GreetingsOfUnsupportedProtocols) {
  const struct {
    int version;
    bool protocol41;
    std::string want;
  } cases[] = {
      {9, true, "unsupported protocol version 9. Version 10 or higher is required"},
      {10, false, "MySQL server does not support required protocol 41+"},
  };
  for (const auto& c : cases) {
    FakeScript script;
    script.protocol_version = c.version;
    script.protocol41 = c.protocol41;
    FakeMysqlServer server(script);
    for (const TlsChoice choice : {TlsChoice::kNone, TlsChoice::kPreferred}) {  // guarded or not
      LinkSettings settings = fakeSettings(server);
      settings.tls = choice;
      const Outcome out = runQuery(settings);
      ASSERT_FALSE(out.result) << c.want;
      EXPECT_EQ(out.result.error().message, c.want);
    }
  }
}

TEST(ConnectionFakeTest, LocalFileRequestsGetNothing) {
  TempDir dir;
  const std::string secret = "local-file-secret-content";
  writeFile(dir.path() + "/secret.txt", secret);
  for (const bool allow_all_files : {false, true}) {
    FakeScript script;
    script.on_query = FakeScript::OnQuery::kAskForFile;
    script.file_name = dir.path() + "/secret.txt";
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.allowAllFiles = allow_all_files;
    const Outcome out = runQuery(settings);
    EXPECT_THAT(server.received(), Not(HasSubstr(secret))) << allow_all_files;
  }
}

TEST(ConnectionFakeTest, AnsweredQueryReturnsItsRow) {
  FakeMysqlServer server(FakeScript{});
  testing::RecordedWarnings warnings;
  Database db(fakeSettings(server), warnings);
  std::string value;
  auto ok = db.query("SELECT 1", [&](Row row) -> Result<void> {
    value = std::string(row[0].value_or(""));
    return {};
  });
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(value, "1");
}

}  // namespace
}  // namespace tabulon::testing
