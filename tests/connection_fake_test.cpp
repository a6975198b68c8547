// Authentication methods, hostile and broken servers that a MariaDB server
// cannot show, against the fake server in tests/support.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "mysql/auth_methods.hpp"
#include "mysql/mysql_library.hpp"
#include "schema/database.hpp"
#include "support/fake_mysql.hpp"
#include "support/loopback.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = "Sha2Secret-pw";
constexpr std::chrono::milliseconds kLimit{300};

LinkSettings fakeSettings(const FakeMysqlServer& server) {
  LinkSettings settings;
  settings.User = "fakeuser";
  settings.Password = kPassword;
  settings.Address = "127.0.0.1:" + std::to_string(server.port());
  return settings;
}

struct Outcome {
  Result<void> result;
  std::string err;  // the warning lines as the console shows them, without time stamps
};

Outcome runQuery(Database& db, RecordedWarnings& warnings, const std::string& sql = "SELECT 1") {
  auto result = db.query(sql, [](Row) -> Result<void> { return {}; });
  return Outcome{std::move(result), warnings.text()};
}

Outcome runQuery(const LinkSettings& settings, const std::string& sql = "SELECT 1") {
  RecordedWarnings warnings;
  Database db(settings, warnings);
  return runQuery(db, warnings, sql);
}

std::string messageOf(const Result<void>& result) { return result ? "ok" : result.error().message; }

// The warning text with each "file:line: " in front of a message written as
// "@: ", so that expectations do not depend on where the code stands.
std::string withoutPlaces(const std::string& err) {
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(start, end - start);
    start = end;
    // "[mysql] name.cpp:12: message"
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
      const std::string place = line.substr(first + 1, second - first - 1);
      const std::size_t colon = place.find(':');
      if (place.size() > 2 && place.back() == ':' && colon != place.size() - 1 &&
          place.find_first_not_of("0123456789", colon + 1) == place.size() - 1) {
        line = line.substr(0, first + 1) + "@:" + line.substr(second);
      }
    }
    out += line;
  }
  return out;
}

// Runs `body`, failing (and ending the process, since a blocked thread cannot
// be stopped) when it has not finished after 30 seconds: what this guards
// against is a wait without end.
void finishes(const std::function<void()>& body) {
  std::packaged_task<void()> task(body);
  auto done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
    // Joined, not detached: the thread's exit frees its thread-local state
    // (OpenSSL's error queue), which the leak check at the process's exit
    // would otherwise catch half-way.
    thread.join();
    return done.get();
  }
  thread.detach();
  std::fprintf(stderr, "the connection did not end within 30 seconds\n");
  std::fflush(stderr);
  std::_Exit(1);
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

// A self-signed certificate and key for the fake server's TLS, made once.
const std::string& tlsDirectory() {
  static TempDir dir;
  static const bool made = [] {
    runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                "-keyout", "key.pem", "-out", "cert.pem"},
               dir.path());
    return true;
  }();
  (void)made;
  return dir.path();
}

void offerTls(FakeScript& script) {
  script.tls_cert_file = tlsDirectory() + "/cert.pem";
  script.tls_key_file = tlsDirectory() + "/key.pem";
}

// Without TLS the RSA-based methods encrypt the password with the server's
// key: after a switch request, and when the greeting names the method and
// its answer goes with the login (the greeting's data handed over by the
// guard), also after a fallback from TLS to plain text.
TEST(ConnectionFakeTest, RsaMethodsEncryptThePasswordWithoutTls) {
  const std::string pem = publicKeyPem();
  ASSERT_THAT(pem, HasSubstr("BEGIN PUBLIC KEY"));
  const struct {
    std::string method;
    bool switched;
    std::size_t scramble_reply;  // bytes sent after the login before the key request
  } methods[] = {{"caching_sha2_password", true, 32},
                 {"sha256_password", true, 0},
                 {"caching_sha2_password", false, 0}};
  for (const auto& m : methods) {
    for (const TlsChoice choice : {TlsChoice::kNone, TlsChoice::kPreferred}) {
      FakeScript script;
      script.auth_method = m.method;
      if (!m.switched) script.greeting_method = m.method;
      script.switch_request = m.switched;
      script.public_key_pem = pem;
      FakeMysqlServer server(script);
      LinkSettings settings = fakeSettings(server);
      settings.tls = choice;
      const Outcome out = runQuery(settings);
      const std::string label = m.method + " switched=" + std::to_string(m.switched) +
                                " tls=" + std::to_string(static_cast<int>(choice));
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

// Each case of the authentication method table: the method the greeting
// names, the one the server then asks for, and what the settings permit.
TEST(ConnectionFakeTest, AuthenticationMethodTable) {
  const std::string native_refused = "this user requires mysql native password authentication";
  const std::string clear_refused =
      "this user requires clear text authentication. If you still want to use it, please add "
      "'allowCleartextPasswords=1' to your DSN";
  const std::string old_refused =
      "this user requires old password authentication. If you still want to use it, please "
      "add 'allowOldPasswords=1' to your DSN.";
  const std::string unsupported = "this authentication plugin is not supported";
  const std::string could_not = "[mysql] could not use requested auth plugin '";
  const struct Case {
    std::string greeting;
    std::string requested;  // the switch request
    AuthPermissions allow;
    std::string want;  // "ok" or the error
    std::string warnings;
    bool login_sent = true;
  } cases[] = {
      {.greeting = "mysql_native_password",
       .requested = "mysql_native_password",
       .allow = {},
       .want = "ok",
       .warnings = ""},
      // Refused in the greeting: the warning, native in its place, which is
      // refused as well; nothing is sent.
      {.greeting = "mysql_native_password",
       .requested = "mysql_native_password",
       .allow = {.native = false},
       .want = native_refused,
       .warnings = could_not + "mysql_native_password': " + native_refused + "\n",
       .login_sent = false},
      // Refused in a switch request: no warning.
      {.greeting = "caching_sha2_password",
       .requested = "mysql_native_password",
       .allow = {.native = false},
       .want = native_refused,
       .warnings = ""},
      {.greeting = "dialog",
       .requested = "mysql_native_password",
       .allow = {},
       .want = "ok",
       .warnings = "[mysql] @: unknown auth plugin:dialog\n" + could_not +
                   "dialog': " + unsupported + "\n"},
      {.greeting = "dialog",
       .requested = "mysql_native_password",
       .allow = {.native = false},
       .want = native_refused,
       .warnings =
           "[mysql] @: unknown auth plugin:dialog\n" + could_not + "dialog': " + unsupported + "\n",
       .login_sent = false},
      {.greeting = "mysql_clear_password",
       .requested = "mysql_native_password",
       .allow = {},
       .want = "ok",
       .warnings = could_not + "mysql_clear_password': " + clear_refused + "\n"},
      {.greeting = "mysql_clear_password",
       .requested = "mysql_native_password",
       .allow = {.cleartext = true},
       .want = "ok",
       .warnings = ""},
      {.greeting = "mysql_native_password",
       .requested = "mysql_clear_password",
       .allow = {},
       .want = clear_refused,
       .warnings = ""},
      {.greeting = "mysql_native_password",
       .requested = "mysql_clear_password",
       .allow = {.cleartext = true},
       .want = "ok",
       .warnings = ""},
      {.greeting = "mysql_native_password",
       .requested = "mysql_old_password",
       .allow = {},
       .want = old_refused,
       .warnings = ""},
      {.greeting = "mysql_native_password",
       .requested = "mysql_old_password",
       .allow = {.old = true},
       .want = "ok",
       .warnings = ""},
      // Always permitted.
      {.greeting = "caching_sha2_password",
       .requested = "caching_sha2_password",
       .allow = {.native = false},
       .want = "ok",
       .warnings = ""},
      {.greeting = "caching_sha2_password",
       .requested = "sha256_password",
       .allow = {.native = false},
       .want = "ok",
       .warnings = ""},
      {.greeting = "caching_sha2_password",
       .requested = "client_ed25519",
       .allow = {.native = false},
       .want = "ok",
       .warnings = ""},
      {.greeting = "mysql_native_password",
       .requested = "dialog",
       .allow = {},
       .want = unsupported,
       .warnings = "[mysql] @: unknown auth plugin:dialog\n"},
      // Lies inside a permitted name, which the library's own list would let
      // through.
      {.greeting = "mysql_native_password",
       .requested = "sha2_password",
       .allow = {.cleartext = true, .old = true},
       .want = unsupported,
       .warnings = "[mysql] @: unknown auth plugin:sha2_password\n"},
  };
  for (const Case& c : cases) {
    FakeScript script;
    script.greeting_method = c.greeting;
    script.auth_method = c.requested;
    script.public_key_pem = publicKeyPem();
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.allowNativePasswords = c.allow.native;
    settings.allowCleartextPasswords = c.allow.cleartext;
    settings.allowOldPasswords = c.allow.old;
    const Outcome out = runQuery(settings);
    const std::string label = c.greeting + " then " + c.requested;
    EXPECT_EQ(messageOf(out.result), c.want) << label;
    EXPECT_EQ(withoutPlaces(out.err), c.warnings) << label;
    // One connection, also when the method is refused.
    EXPECT_EQ(server.connections(), 1) << label;
    EXPECT_EQ(server.loginUser(), c.login_sent ? "fakeuser" : "") << label;
    if (c.want != "ok") {
      // Refused before the method ran: no answer to the switch at all.
      EXPECT_EQ(server.authReplies(), "") << label;
    }
    if (c.requested == "mysql_clear_password" && c.want == "ok") {
      EXPECT_EQ(server.authReplies(), std::string(kPassword) + '\0') << label;
    } else if (c.greeting == "mysql_clear_password" && c.allow.cleartext) {
      // The greeting's method is permitted and answers it in the login.
      EXPECT_THAT(server.received(), HasSubstr(std::string(kPassword) + '\0')) << label;
    } else {
      EXPECT_THAT(server.received(), Not(HasSubstr(kPassword))) << label;
    }
  }
}

// A server that stalls or closes at any step of the set-up, with and
// without TLS: the limits hold from the first byte, and the texts are the
// tool's.
TEST(ConnectionFakeTest, SetUpStallsAndClosesEndWithInvalidConnection) {
  using Step = FakeScript::Step;
  using Fault = FakeScript::Fault;
  for (const bool tls : {false, true}) {
    for (const Step step :
         {Step::kGreeting, Step::kTlsHandshake, Step::kLoginReply, Step::kFinalOk}) {
      if (step == Step::kTlsHandshake && !tls) continue;
      for (const Fault fault : {Fault::kStall, Fault::kClose}) {
        FakeScript script;
        if (tls) offerTls(script);
        script.fault_at = step;
        script.fault = fault;
        FakeMysqlServer server(script);
        LinkSettings settings = fakeSettings(server);
        settings.tls = tls ? TlsChoice::kUnverified : TlsChoice::kNone;
        // A close needs no limit (and a busy machine must not turn it into
        // a time-out).
        if (fault == Fault::kStall) {
          settings.timeout = settings.readTimeout = settings.writeTimeout = kLimit;
        }
        Outcome out;
        finishes([&] { out = runQuery(settings); });
        const std::string label = "tls=" + std::to_string(tls) + " step " +
                                  std::to_string(static_cast<int>(step)) + " fault " +
                                  std::to_string(static_cast<int>(fault));
        EXPECT_EQ(messageOf(out.result), "invalid connection") << label;
        EXPECT_EQ(withoutPlaces(out.err),
                  "[mysql] @: read tcp " + settings.Address + ": " +
                      (fault == Fault::kStall ? "i/o timeout" : "connection lost") + "\n")
            << label;
      }
    }
  }
}

TEST(ConnectionFakeTest, BrokenConnectionsAreInvalid) {
  const struct {
    FakeScript::OnQuery on_query;
    Duration read_timeout;
    std::string cause;  // in the warning
  } cases[] = {
      {FakeScript::OnQuery::kClose, Duration(0), "connection lost"},
      {FakeScript::OnQuery::kStall, kLimit, "i/o timeout"},
  };
  for (const bool tls : {false, true}) {
    for (const auto& c : cases) {
      FakeScript script;
      if (tls) offerTls(script);
      script.on_query = c.on_query;
      FakeMysqlServer server(script);
      LinkSettings settings = fakeSettings(server);
      settings.tls = tls ? TlsChoice::kUnverified : TlsChoice::kNone;
      settings.readTimeout = c.read_timeout;
      Outcome out;
      finishes([&] { out = runQuery(settings); });
      EXPECT_EQ(messageOf(out.result), "invalid connection") << c.cause << " tls=" << tls;
      EXPECT_EQ(withoutPlaces(out.err),
                "[mysql] @: read tcp " + settings.Address + ": " + c.cause + "\n")
          << tls;
    }
  }
}

// A connection the server reset while it sat idle, used unchecked
// (checkConnLiveness=false): the statement's write is refused by the socket
// and fails as a broken connection in the tool's words, not the library's
// "Write error: Connection reset by peer (104)"; the next statement sets up
// a new connection.
TEST(ConnectionFakeTest, AWriteToAResetConnectionIsABadConnection) {
  for (const bool prepared : {false, true}) {
    FakeScript script;
    script.reset_after_statements = 1;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.checkConnLiveness = false;
    RecordedWarnings warnings;
    Database db(settings, warnings);
    const std::string_view params[] = {"x"};
    const auto statement = [&] {
      const RowSink ignore = [](Row) -> Result<void> { return {}; };
      return prepared ? db.queryWithParams("SELECT ?", params, ignore)
                      : db.query("SELECT 1", ignore);
    };
    ASSERT_EQ(messageOf(statement()), "ok") << prepared;
    // The reset is on its way once the server has closed the connection.
    for (int i = 0; i < 500 && server.closed() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.closed(), 1) << prepared;
    EXPECT_EQ(messageOf(statement()), "bad connection") << prepared;
    EXPECT_EQ(withoutPlaces(warnings.text()),
              "[mysql] @: write tcp " + settings.Address + ": connection lost\n")
        << prepared;
    EXPECT_FALSE(db.isConnected());
    EXPECT_EQ(messageOf(statement()), "ok") << prepared;
    EXPECT_EQ(server.connections(), 2) << prepared;
  }
}

// Only the write limit is set: a write the peer does not take ends at that
// limit, also under TLS, where the library waits for a stuck write as if it
// were reading.
TEST(ConnectionFakeTest, WriteTimeoutOnAPeerThatStopsReading) {
  for (const bool tls : {false, true}) {
    FakeScript script;
    if (tls) offerTls(script);
    script.stop_reading_after_login = true;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.tls = tls ? TlsChoice::kUnverified : TlsChoice::kNone;
    settings.writeTimeout = kLimit;
    // Far more than the socket buffers of both ends hold.
    const std::string big = "SELECT '" + std::string(32 << 20, 'x') + "'";
    Outcome out;
    finishes([&] { out = runQuery(settings, big); });
    EXPECT_EQ(messageOf(out.result), "bad connection") << tls;
    EXPECT_EQ(withoutPlaces(out.err),
              "[mysql] @: write tcp " + settings.Address + ": i/o timeout\n")
        << tls;
  }
}

// A write that makes progress now and then is still bounded by one
// writeTimeout from its first stall: the peer drains a few megabytes at
// intervals shorter than the limit, which would keep a limit per wait
// from ever running out while the drains go on.
TEST(ConnectionFakeTest, WriteTimeoutBoundsTheWholeWriteAcrossPartialProgress) {
  for (const bool tls : {false, true}) {
    FakeScript script;
    if (tls) offerTls(script);
    script.stop_reading_after_login = true;
    script.drain_times = 8;
    script.drain_bytes = 3 << 20;
    script.drain_every = kLimit * 6 / 10;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.tls = tls ? TlsChoice::kUnverified : TlsChoice::kNone;
    settings.writeTimeout = kLimit;
    const std::string big = "SELECT '" + std::string(60 << 20, 'x') + "'";
    Outcome out;
    int drains_seen = 0;
    finishes([&] {
      out = runQuery(settings, big);
      drains_seen = server.drains();
    });
    EXPECT_EQ(messageOf(out.result), "bad connection") << tls;
    // One limit after the first stall, at most two drains have happened.
    EXPECT_LE(drains_seen, 2) << tls;
  }
}

// Nothing, not even the user name, goes to a server that the tool cannot
// log in to properly.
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
    for (const TlsChoice choice : {TlsChoice::kNone, TlsChoice::kPreferred}) {
      FakeScript script;
      script.protocol_version = c.version;
      script.protocol41 = c.protocol41;
      FakeMysqlServer server(script);
      LinkSettings settings = fakeSettings(server);
      settings.tls = choice;
      const Outcome out = runQuery(settings);
      EXPECT_EQ(messageOf(out.result), c.want) << static_cast<int>(choice);
      EXPECT_EQ(server.received(), "") << c.want << " " << static_cast<int>(choice);
    }
  }
}

// Replies to the login that the library cannot parse end in the tool's
// words, never in the library's "unknown error".
TEST(ConnectionFakeTest, MalformedRepliesToTheLoginAreNamedAsSuch) {
  // Errors too short to hold a number; switch requests to a permitted
  // method without its data.
  for (const std::string& reply : {std::string("\xff\x15", 2), std::string("\xff", 1),
                                   std::string("\xfemysql_native_password", 22),
                                   std::string("\xfemysql_native_password\0", 23),
                                   std::string("\xfe"
                                               "caching_sha2_password\0",
                                               23)}) {
    FakeScript script;
    script.login_reply = reply;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.readTimeout = kLimit;
    Outcome out;
    finishes([&] { out = runQuery(settings); });
    EXPECT_EQ(messageOf(out.result), "invalid connection") << reply.size();
    EXPECT_EQ(withoutPlaces(out.err),
              "[mysql] @: read tcp " + settings.Address + ": malformed packet\n")
        << reply.size();
  }
}

// The method name follows the server version, which may be of any length.
TEST(ConnectionFakeTest, ALongServerVersionLeavesTheGreetingReadable) {
  for (const std::size_t length : {250, 256, 300, 1000}) {
    FakeScript script;
    script.server_version = std::string(length, '9');
    FakeMysqlServer server(script);
    const Outcome out = runQuery(fakeSettings(server));
    EXPECT_EQ(messageOf(out.result), "ok") << length;
    EXPECT_EQ(out.err, "") << length;
    // The greeting's method answered it: the login names that method.
    EXPECT_THAT(server.received(), HasSubstr("mysql_native_password")) << length;
  }
}

// With a client library of another series, nothing is written into its
// structures: the login goes through the guard's longer way, and a fallback
// to plain text, which needs the library to forget the TLS request, is
// refused before anything is sent.
TEST(ConnectionFakeTest, AnotherLibrarySeriesGetsNoWritesIntoItsStructures) {
  const ScopedUnknownLibrary unknown;
  const std::string refusal =
      "server does not support TLS, and tabulon falls back to plain text only with the MySQL "
      "client library it was built for (MariaDB Connector/C 3.3.x; this one is " +
      std::string(mysql_get_client_info()) + ")";
  const struct {
    bool server_tls;
    TlsChoice tls;
    bool fallback;
    std::string want;
  } cases[] = {
      {false, TlsChoice::kNone, false, "ok"},
      {true, TlsChoice::kPreferred, true, "ok"},
      {false, TlsChoice::kPreferred, true, refusal},
      {false, TlsChoice::kUnverified, true, refusal},
  };
  for (const auto& c : cases) {
    FakeScript script;
    if (c.server_tls) offerTls(script);
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.tls = c.tls;
    settings.allowFallbackToPlaintext = c.fallback;
    const Outcome out = runQuery(settings);
    const std::string label = std::to_string(static_cast<int>(c.tls)) + " " + c.want;
    EXPECT_EQ(messageOf(out.result), c.want) << label;
    if (c.want == "ok") {
      // The login names the guard: the greeting was not handed over.
      EXPECT_THAT(server.received(), HasSubstr("tabulon_guard")) << label;
    } else {
      EXPECT_EQ(server.received(), "") << label;
    }
  }
}

// The client library would send the operating-system user's name for an
// empty one; the login is refused before anything is sent.
TEST(ConnectionFakeTest, AnEmptyUserIsNeverReplaced) {
  FakeMysqlServer server(FakeScript{});
  const std::string location = "@tcp(127.0.0.1:" + std::to_string(server.port()) + ")/x";
  for (const std::string& link : {"tcp(127.0.0.1:" + std::to_string(server.port()) + ")/x",
                                  ":" + std::string(kPassword) + location}) {
    RecordedWarnings warnings;
    auto db = openDatabase(link, warnings);
    ASSERT_TRUE(db) << link;
    const Outcome out = runQuery(*db, warnings);
    EXPECT_EQ(messageOf(out.result),
              "cannot log in without a user name: the MySQL client library would send the "
              "operating-system user's name instead")
        << link;
    EXPECT_EQ(server.received(), "") << link;
  }
}

// A text with a NUL byte would reach the library cut short there.
TEST(ConnectionFakeTest, NulBytesNeverReachTheLibrary) {
  FakeMysqlServer server(FakeScript{});
  const std::string tcp = "@tcp(127.0.0.1:" + std::to_string(server.port()) + ")/x";
  using namespace std::string_literals;
  const struct {
    std::string link;
    std::string what;
  } cases[] = {
      {"fake\0junk:pw"s + tcp, "user name"},
      {"fakeuser:pw\0junk"s + tcp, "password"},
      {"fakeuser:pw" + tcp.substr(0, tcp.size() - 1) + "a%00junk", "database name"},
      {"fakeuser:pw@tcp(127.0.0.1\0x:"s + std::to_string(server.port()) + ")/x", "address"},
      {"fakeuser:pw@unix(/tmp/x\0y)/x"s, "socket path"},
      {"fakeuser:pw" + tcp + "?connectionAttributes=a:b%00c", "connectionAttributes value"},
  };
  for (const auto& c : cases) {
    RecordedWarnings warnings;
    auto db = openDatabase(c.link, warnings);
    ASSERT_TRUE(db) << c.what;
    const Outcome out = runQuery(*db, warnings);
    EXPECT_EQ(messageOf(out.result), "cannot connect: the " + c.what + " contains a NUL byte");
  }
  EXPECT_EQ(server.connections(), 0);
}

// An answer that leaves no room for a statement refuses every statement.
TEST(ConnectionFakeTest, PacketLimitFromSmallAnswers) {
  for (const std::string answer : {"0", "1", "-5", "9", "100"}) {
    FakeScript script;
    script.query_answer = answer;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.maxAllowedPacket = 0;
    // "SELECT 1" and the command byte make 9 bytes.
    const bool fits = answer == "100";
    EXPECT_EQ(messageOf(runQuery(settings).result), fits ? "ok" : "packet for query is too large.")
        << answer;
  }
}

TEST(ConnectionFakeTest, ErrorsInTheToolsWords) {
  int closed_port = 0;
  close(listenLoopback(closed_port));
  const FakeError no_state{1045, "", "Access denied for user 'fakeuser'"};
  const FakeError with_state{1045, "28000", "Access denied for user 'fakeuser'"};
  const FakeError too_many{1040, "", "Too many connections"};
  const struct Case {
    std::string label;
    FakeScript script;
    bool tls = false;
    bool prepared = false;
    std::string want;
  } cases[] = {
      {.label = "instead of the greeting",
       .script = {.greeting_error = too_many},
       .want = "Error 1040: Too many connections"},
      {.label = "instead of the greeting, TLS asked for",
       .script = {.greeting_error = too_many},
       .tls = true,
       .want = "Error 1040: Too many connections"},
      {.label = "login refused without a state",
       .script = {.login_error = no_state},
       .want = "Error 1045: Access denied for user 'fakeuser'"},
      {.label = "login refused with a state",
       .script = {.login_error = with_state},
       .want = "Error 1045 (28000): Access denied for user 'fakeuser'"},
      {.label = "statement refused without a state",
       .script = {.on_query = FakeScript::OnQuery::kError,
                  .query_error = {1146, "", "Table 'x.t' doesn't exist"}},
       .want = "Error 1146: Table 'x.t' doesn't exist"},
      {.label = "prepared statement refused without a state",
       .script = {.on_query = FakeScript::OnQuery::kError,
                  .query_error = {1146, "", "Table 'x.t' doesn't exist"}},
       .prepared = true,
       .want = "Error 1146: Table 'x.t' doesn't exist"},
      {.label = "statement refused with a state",
       .script = {.on_query = FakeScript::OnQuery::kError,
                  .query_error = {1146, "42S02", "Table 'x.t' doesn't exist"}},
       .want = "Error 1146 (42S02): Table 'x.t' doesn't exist"},
  };
  for (const Case& c : cases) {
    FakeScript script = c.script;
    if (c.tls) offerTls(script);
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.tls = c.tls ? TlsChoice::kUnverified : TlsChoice::kNone;
    RecordedWarnings warnings;
    Database db(settings, warnings);
    const std::string_view params[] = {"x", "t"};
    auto result = c.prepared ? db.queryWithParams("SELECT ? FROM ?", params,
                                                  [](Row) -> Result<void> { return {}; })
                             : db.query("SELECT 1", [](Row) -> Result<void> { return {}; });
    EXPECT_EQ(messageOf(result), c.want) << c.label;
    EXPECT_EQ(warnings.text(), "") << c.label;
  }

  // A result that declares more columns than it sends, and one that
  // declares more than the library can hold (whose allocation
  // AddressSanitizer refuses before the library could).
  std::vector<std::uint64_t> counts = {2};
#ifndef __SANITIZE_ADDRESS__
  counts.push_back(0xffffffff);
#endif
  for (const std::uint64_t count : counts) {
    FakeScript script;
    script.on_query = FakeScript::OnQuery::kColumnCount;
    script.column_count = count;
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    const Outcome out = runQuery(settings);
    EXPECT_EQ(messageOf(out.result), "invalid connection") << count;
    EXPECT_EQ(withoutPlaces(out.err),
              "[mysql] @: read tcp " + settings.Address + ": malformed packet\n");
  }

  // Transports that cannot be opened: the system's reason, with the address.
  LinkSettings refused;
  refused.User = "fakeuser";
  refused.Address = "127.0.0.1:" + std::to_string(closed_port);
  EXPECT_EQ(messageOf(runQuery(refused).result),
            "dial tcp " + refused.Address + ": connect: connection refused");
  refused.Address = "127.0.0.1:0";
  EXPECT_EQ(messageOf(runQuery(refused).result),
            "dial tcp 127.0.0.1:0: connect: connection refused");
  refused.Network = "unix";
  refused.Address = "/nonexistent/mysql.sock";
  EXPECT_EQ(messageOf(runQuery(refused).result),
            "dial unix /nonexistent/mysql.sock: connect: no such file or directory");
}

// The client library adds its own attributes and orders all of them itself;
// tabulon removes "_client_version", and "_server_host" where the address
// names no host and port.
TEST(ConnectionFakeTest, ConnectionAttributes) {
  TempDir dir;
  const auto names = [](const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::vector<std::string> list;
    for (const auto& [name, value] : attributes) list.push_back(name);
    return list;
  };
  using Names = std::vector<std::string>;
  const struct {
    std::string network;
    std::string host;  // empty: none
    std::string pairs;
    Names want;
  } cases[] = {
      {"tcp", "localhost", "", {"_os", "_client_name", "_pid", "_server_host", "_platform"}},
      {"tcp", "", "", {"_os", "_client_name", "_pid", "_platform"}},
      {"unix", "", "", {"_os", "_client_name", "_pid", "_platform"}},
      {"tcp",
       "localhost",
       "zeta:1,alpha:2,no pair,program_name:tabulon,mid:3:4",
       {"alpha", "_client_name", "_pid", "mid", "_platform", "program_name", "_server_host", "zeta",
        "_os"}},
  };
  for (const auto& c : cases) {
    FakeScript script;
    if (c.network == "unix") script.socket_path = dir.path() + "/fake.sock";
    FakeMysqlServer server(script);
    LinkSettings settings = fakeSettings(server);
    settings.Network = c.network;
    settings.Address =
        c.network == "unix" ? script.socket_path : c.host + ":" + std::to_string(server.port());
    settings.connectionAttributes = c.pairs;
    ASSERT_EQ(messageOf(runQuery(settings).result), "ok") << c.network << " " << c.host;
    const auto attributes = server.loginAttributes();
    EXPECT_EQ(names(attributes), c.want) << c.network << " " << c.host << " " << c.pairs;
    for (const auto& [name, value] : attributes) {
      const std::map<std::string, std::string> known = {{"_client_name", "libmariadb"},
                                                        {"_server_host", c.host},
                                                        {"_pid", std::to_string(getpid())},
                                                        {"mid", "3:4"}};
      if (known.contains(name)) {
        EXPECT_EQ(value, known.at(name)) << name;
      }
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
  RecordedWarnings warnings;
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
