// TLS choices and authentication methods against the sandbox servers: one
// without TLS and one with a throwaway CA.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "mysql/tls_trust.hpp"
#include "schema/database.hpp"
#include "support/loopback_proxy.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"
#include "support/session_cipher.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Each field is zero or empty when its variable is unset.
struct TlsServer {
  int port = 0;
  std::string socket;
  std::string ca;
};

// The TLS server from the environment; its CA becomes the trust store of
// the process, as if SSL_CERT_FILE named it.
const TlsServer* tlsServer() {
  // The static initializer runs once per process, so the CA is added to the trust locations only
  // once, before any TLS test connects.
  static const TlsServer server = [] {
    TlsServer s{std::atoi(env("TABULON_TEST_TLS_PORT").c_str()), env("TABULON_TEST_TLS_SOCKET"),
                env("TABULON_TEST_TLS_CA")};
    if (!s.ca.empty()) {
      TrustLocations where = currentTrustLocations();
      where.cert_file_env = s.ca;
      useTrustLocations(where);
    }
    return s;
  }();
  // atoi of an empty or unset port gives 0, which is reported as a test failure instead of a
  // connection error.
  if (server.port == 0) {
    ADD_FAILURE() << "no TLS sandbox server: run the tests through scripts/test.sh";
    return nullptr;
  }
  return &server;
}

// The credentials come from the plain sandbox and are empty without it; the TLS server is expected
// to accept the same account.
LinkSettings tcpSettings(int port, std::string host = "127.0.0.1") {
  const Sandbox* s = sandbox();
  LinkSettings settings;
  settings.User = s ? s->user : "";
  settings.Password = s ? s->password : "";
  settings.Address = host + ":" + std::to_string(port);
  return settings;
}

// Each case pairs a TLS choice and a fallback flag with either server. sessionCipher returns an
// empty cipher name for a plain session, a non-empty one for TLS, or the set-up error. Required
// TLS against the plain server fails unless fallback is allowed, and preferred TLS quietly falls
// back.
TEST(ConnectionTlsTest, EachChoiceAgainstServersWithAndWithoutTls) {
  const Sandbox* plain = sandbox();
  const TlsServer* tls = tlsServer();
  ASSERT_TRUE(plain && tls);
  const struct {
    TlsChoice choice;
    bool fallback;
    bool server_tls;
    std::string want;  // "plain", "tls" or the error
  } cases[] = {
      {TlsChoice::kNone, false, false, "plain"},
      {TlsChoice::kNone, false, true, "plain"},
      {TlsChoice::kVerified, false, true, "tls"},
      {TlsChoice::kVerified, false, false, "TLS requested but server does not support TLS"},
      {TlsChoice::kVerified, true, false, "plain"},
      {TlsChoice::kUnverified, false, true, "tls"},
      {TlsChoice::kUnverified, false, false, "TLS requested but server does not support TLS"},
      {TlsChoice::kUnverified, true, false, "plain"},
      {TlsChoice::kPreferred, false, true, "tls"},
      {TlsChoice::kPreferred, false, false, "plain"},
  };
  for (const auto& c : cases) {
    LinkSettings settings = tcpSettings(c.server_tls ? tls->port : plain->port);
    settings.tls = c.choice;
    settings.allowFallbackToPlaintext = c.fallback;
    const auto cipher = sessionCipher(settings);
    // The label prints the choice as its number so a failing case can be found in the table.
    const std::string label = std::to_string(static_cast<int>(c.choice)) +
                              " fallback=" + std::to_string(c.fallback) +
                              " server_tls=" + std::to_string(c.server_tls);
    if (c.want == "plain" || c.want == "tls") {
      ASSERT_TRUE(cipher) << label << ": " << cipher.error().message;
      EXPECT_EQ(cipher->empty(), c.want == "plain") << label << ": " << *cipher;
    } else {
      ASSERT_FALSE(cipher) << label;
      EXPECT_EQ(cipher.error().message, c.want) << label;
    }
  }
}

TEST(ConnectionTlsTest, VerifiedTlsChecksTheHostAndRefusesSockets) {
  const TlsServer* tls = tlsServer();
  ASSERT_TRUE(tls);
  // "localhost" is named in the certificate; 127.0.0.2 (a relay to the same
  // server) is not.
  LinkSettings named = tcpSettings(tls->port, "localhost");
  named.tls = TlsChoice::kVerified;
  EXPECT_TRUE(sessionCipher(named));

  LoopbackProxy relay(tls->port, {}, "127.0.0.2");
  LinkSettings unnamed = tcpSettings(relay.port(), "127.0.0.2");
  unnamed.tls = TlsChoice::kVerified;
  const auto refused = sessionCipher(unnamed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "tls: Validation of SSL server certificate failed");
  // Verification still applies when a plain-text fallback is allowed.
  unnamed.allowFallbackToPlaintext = true;
  const auto refused_with_fallback = sessionCipher(unnamed);
  ASSERT_FALSE(refused_with_fallback);
  EXPECT_EQ(refused_with_fallback.error().message,
            "tls: Validation of SSL server certificate failed");

  // Port 0 is irrelevant here, because Network and Address are replaced just below.
  LinkSettings socket = tcpSettings(0);
  socket.Network = "unix";
  socket.Address = tls->socket;
  socket.tls = TlsChoice::kVerified;
  const auto on_socket = sessionCipher(socket);
  ASSERT_FALSE(on_socket);
  EXPECT_EQ(on_socket.error().message,
            "tls: cannot verify the server certificate over a unix socket: the address has no "
            "host name");

  LinkSettings no_host = tcpSettings(0);
  // The address has a port but an empty host, leaving no name to check the certificate against.
  no_host.Address = ":" + std::to_string(tls->port);
  no_host.tls = TlsChoice::kVerified;
  const auto hostless = sessionCipher(no_host);
  ASSERT_FALSE(hostless);
  EXPECT_EQ(hostless.error().message,
            "tls: cannot verify the server certificate: the address has no host name");
}

TEST(ConnectionTlsTest, RequiredTlsSendsNoCredentialToAPlainServer) {
  const Sandbox* plain = sandbox();
  ASSERT_TRUE(plain);
  for (const TlsChoice choice : {TlsChoice::kVerified, TlsChoice::kUnverified}) {
    // A fresh relay per choice records exactly what the client sent to this one server.
    LoopbackProxy relay(plain->port);
    LinkSettings settings = tcpSettings(relay.port());
    settings.tls = choice;
    const auto cipher = sessionCipher(settings);
    ASSERT_FALSE(cipher);
    EXPECT_EQ(cipher.error().message, "TLS requested but server does not support TLS");
    const std::string sent = relay.clientBytes();
    // An empty capture shows that the client stopped after the server's greeting, before any login
    // packet.
    EXPECT_EQ(sent, "") << static_cast<int>(choice);
    EXPECT_THAT(sent, ::testing::Not(HasSubstr(settings.User)));
  }
}

// Every login runs through the guard, which announces the collation and
// hands the greeting's data to its method.
TEST(ConnectionTlsTest, LoginCollationAndGuard) {
  const Sandbox* plain = sandbox();
  ASSERT_TRUE(plain);
  const struct {
    TlsChoice choice;
    std::string collation;
    unsigned char announced;  // collation ID in the login packet
  } cases[] = {
      {TlsChoice::kNone, "", 45},
      {TlsChoice::kNone, "nonsense", 45},
      {TlsChoice::kNone, "latin1_swedish_ci", 8},  // its set's default collation
      {TlsChoice::kNone, "utf8mb4_unicode_ci", 224},
      {TlsChoice::kNone, "utf8mb4_0900_ai_ci", 255},
      {TlsChoice::kPreferred, "", 45},
  };
  for (const auto& c : cases) {
    // The relay captures the login packet so the collation byte and method name can be read.
    LoopbackProxy relay(plain->port);
    LinkSettings settings = tcpSettings(relay.port());
    settings.tls = c.choice;
    settings.collation = c.collation;
    ASSERT_TRUE(sessionCipher(settings)) << c.collation;
    const std::string sent = relay.clientBytes();
    // The login packet: a 4-byte header, capabilities (4), packet size (4),
    // then the collation ID; it names the method its authentication data
    // is for.
    ASSERT_GT(sent.size(), 12u);
    // 4 + 4 + 4 = 12, so the 13th byte is the collation ID.
    EXPECT_EQ(static_cast<unsigned char>(sent[12]), c.announced) << c.collation;
    // The guard answers the greeting with its method at once, no switch
    // request needed.
    EXPECT_THAT(sent, HasSubstr("mysql_native_password")) << c.collation;
    // The guard's own name never goes on the wire, only the method it hands over to.
    EXPECT_THAT(sent, Not(HasSubstr("tabulon_guard"))) << c.collation;
  }
}

TEST(ConnectionTlsTest, ConnectionAttributesFollowTheClientsOwn) {
  const Sandbox* plain = sandbox();
  ASSERT_TRUE(plain);
  LoopbackProxy relay(plain->port);
  LinkSettings settings = tcpSettings(relay.port());
  // Pairs are split on commas and a pair is split at its first colon. "no pair" has no colon and
  // is dropped, and "zeta:last:colon" keeps "last:colon" as its value.
  settings.connectionAttributes = "program_name:tabulon-attr-test,no pair,zeta:last:colon";
  ASSERT_TRUE(sessionCipher(settings));
  const std::string sent = relay.clientBytes();
  EXPECT_THAT(sent, HasSubstr("_client_name"));
  // The client's own name is sent but no version attribute is.
  EXPECT_THAT(sent, ::testing::Not(HasSubstr("_client_version")));
  EXPECT_THAT(sent, HasSubstr("program_name"));
  EXPECT_THAT(sent, HasSubstr("tabulon-attr-test"));
  EXPECT_THAT(sent, HasSubstr("last:colon"));
  EXPECT_THAT(sent, ::testing::Not(HasSubstr("no pair")));
}

TEST(ConnectionTlsTest, ReadTimeoutAppliesUnderTls) {
  const TlsServer* tls = tlsServer();
  ASSERT_TRUE(tls);
  LinkSettings settings = tcpSettings(tls->port);
  settings.tls = TlsChoice::kUnverified;
  // 300 ms is well above the 50 ms sleep and far below the 3 s one.
  settings.readTimeout = std::chrono::milliseconds(300);
  testing::RecordedWarnings warnings;
  Database db(settings, warnings);
  // A quick statement completes within the limit ...
  ASSERT_TRUE(db.query("SELECT SLEEP(0.05)", [](Row) -> Result<void> { return {}; }));
  // ... a slow one ends the connection.
  auto slow = db.query("SELECT SLEEP(3)", [](Row) -> Result<void> { return {}; });
  const std::string err = warnings.text();
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().message, "invalid connection");
  // The warning carries a source position and the full "read tcp" address, so it identifies the
  // read that timed out.
  EXPECT_THAT(err, ::testing::MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: read tcp " +
                                           settings.Address + ": i/o timeout\n"));
}

// A server whose TLS handshake stalls (its answers are held back far longer
// than the limit) ends the set-up at the read limit.
TEST(ConnectionTlsTest, AStalledTlsHandshakeEndsAtTheReadLimit) {
  const TlsServer* tls = tlsServer();
  ASSERT_TRUE(tls);
  ProxyPlan plan;
  plan.after_client_packets = 1;  // the client's TLS request
  plan.fault = ProxyPlan::Fault::kDelay;
  // 4 s against a 300 ms read limit leaves no doubt about which one ends the handshake.
  plan.delay = std::chrono::seconds(4);
  LoopbackProxy relay(tls->port, plan);
  LinkSettings settings = tcpSettings(relay.port());
  settings.tls = TlsChoice::kUnverified;
  settings.readTimeout = std::chrono::milliseconds(300);
  testing::RecordedWarnings warnings;
  Database db(settings, warnings);
  auto stalled = db.query("SELECT 1", [](Row) -> Result<void> { return {}; });
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().message, "invalid connection");
  EXPECT_THAT(warnings.text(), ::testing::MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: read tcp " +
                                                       settings.Address + ": i/o timeout\n"));
  // The relay applied its delay exactly once, so the timeout came from the stalled handshake and
  // not from a later read.
  EXPECT_EQ(relay.faulted(), 1);
}

}  // namespace
}  // namespace tabulon::testing
