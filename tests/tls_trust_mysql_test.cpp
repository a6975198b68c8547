// Verified TLS against the sandbox's TLS server trusts what OpenSSL's
// defaults would, and connections from several threads at once each get
// the TLS choice they ask for.
#include "mysql/tls_trust.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/sandbox.hpp"
#include "support/session_cipher.hpp"

namespace tabulon {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The name OpenSSL looks a CA up by in a hashed directory.
std::string hashedName(const std::string& pem) {
  FILE* f = std::fopen(pem.c_str(), "r");
  if (f == nullptr) return "";
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (cert == nullptr) return "";
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
  X509_free(cert);
  return name;
}

struct TlsServer {
  int port = 0;
  std::string ca;         // the sandbox CA
  std::string unrelated;  // a certificate that trusts nothing here
};

std::optional<TlsServer> tlsServer() {
  const char* port = std::getenv("TABULON_TEST_TLS_PORT");
  const char* ca = std::getenv("TABULON_TEST_TLS_CA");
  if (testing::sandbox() == nullptr || port == nullptr || ca == nullptr) return std::nullopt;
  // The server's own certificate, which is no CA, stands in for the
  // system's other certificates.
  return TlsServer{std::atoi(port), ca, fs::path(ca).parent_path() / "server-cert.pem"};
}

// The TLS choice's outcome: the session's cipher ("" without TLS), or the
// error.
Result<std::string> sessionCipher(int port, TlsChoice tls) {
  const testing::Sandbox* s = testing::sandbox();
  LinkSettings settings;
  settings.User = s->user;
  settings.Password = s->password;
  settings.Address = "localhost:" + std::to_string(port);
  settings.tls = tls;
  settings.allowFallbackToPlaintext = tls == TlsChoice::kPreferred;
  return testing::sessionCipher(settings);
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TlsTrustMysqlTest, VerifiedTlsTrustsWhatTheDefaultsWouldLoad) {
  const auto server = tlsServer();
  ASSERT_TRUE(server) << "no TLS sandbox server: run the tests through scripts/test.sh";
  testing::TempDir tmp;
  // A system layout: a hashed directory holding the bundle. In "ca_in_dir"
  // the CA has its hash name; in "bundle_only" it is only in the bundle, as
  // when a CA is appended to the system bundle by hand.
  const std::string ca_in_dir = tmp.path() + "/ca_in_dir",
                    bundle_only = tmp.path() + "/bundle_only";
  const std::string empty = tmp.path() + "/empty";
  for (const auto& dir : {ca_in_dir, bundle_only, empty}) fs::create_directories(dir);
  fs::copy_file(server->ca, ca_in_dir + "/" + hashedName(server->ca));
  fs::copy_file(server->unrelated, bundle_only + "/" + hashedName(server->unrelated));
  std::ofstream(ca_in_dir + "/bundle.crt") << contentOf(server->ca);
  std::ofstream(bundle_only + "/bundle.crt")
      << contentOf(server->unrelated) << contentOf(server->ca);
  const auto system = [](const std::string& dir) {
    return TrustLocations{.cert_file_env = std::nullopt,
                          .cert_dir_env = std::nullopt,
                          .default_file = dir + "/bundle.crt",
                          .default_dir = dir};
  };
  TrustLocations own_file = system(empty), own_dirs = system(empty), nowhere = system(empty);
  own_file.cert_file_env = server->ca;
  own_dirs.cert_dir_env = empty + ":" + ca_in_dir;
  const struct {
    const char* label;
    TrustLocations where;
    bool trusted;
  } cases[] = {
      {"CA in the hashed directory", system(ca_in_dir), true},
      {"CA only in the system bundle", system(bundle_only), true},
      {"CA as SSL_CERT_FILE", own_file, true},
      {"CA in a directory SSL_CERT_DIR lists", own_dirs, true},
      {"CA nowhere", nowhere, false},
  };
  for (const auto& c : cases) {
    useTrustLocations(c.where);
    const auto cipher = sessionCipher(server->port, TlsChoice::kVerified);
    if (c.trusted) {
      EXPECT_TRUE(cipher && !cipher->empty()) << c.label << ": " << cipher.error().message;
    } else {
      ASSERT_FALSE(cipher) << c.label;
      EXPECT_THAT(cipher.error().message, HasSubstr("tls: ")) << c.label;
    }
  }
  useTrustLocations(currentTrustLocations());
}

// Each thread connects again and again with its own TLS choice; verified
// TLS needs the CA, which the unverified choices must never take away.
TEST(TlsTrustMysqlTest, ConnectionsFromSeveralThreadsAtOnceKeepTheirOwnTlsChoice) {
  const auto server = tlsServer();
  ASSERT_TRUE(server) << "no TLS sandbox server: run the tests through scripts/test.sh";
  TrustLocations where = currentTrustLocations();
  where.cert_file_env = server->ca;
  useTrustLocations(where);
  const TlsChoice choices[] = {TlsChoice::kVerified, TlsChoice::kUnverified, TlsChoice::kPreferred,
                               TlsChoice::kNone};
  constexpr int kThreads = 8, kRounds = 6;
  std::vector<std::string> failures(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const TlsChoice tls = choices[t % 4];
        for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
          const auto cipher = sessionCipher(server->port, tls);
          if (!cipher) {
            failures[t] = "thread " + std::to_string(t) + ": " + cipher.error().message;
          } else if (cipher->empty() != (tls == TlsChoice::kNone)) {
            failures[t] = "thread " + std::to_string(t) + ": cipher '" + *cipher + "'";
          }
        }
      });
    }
  }
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  useTrustLocations(currentTrustLocations());
}

}  // namespace
}  // namespace tabulon
