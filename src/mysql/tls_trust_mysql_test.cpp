// Verified TLS against the sandbox's TLS server trusts what SSL_CERT_FILE and
// SSL_CERT_DIR name, as OpenSSL's defaults do.
#include "mysql/tls_trust.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "schema/database.hpp"
#include "support/kept_variable.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using testing::KeptVariable;

// A case can ask for a variable to be absent, not just empty, so nullopt removes it.
void setOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// The name OpenSSL looks a CA up by in a hashed directory.
std::string hashedName(const std::string& pem) {
  // An unreadable file or one with no PEM certificate yields an empty name, which the test's
  // assertion rejects.
  FILE* f = std::fopen(pem.c_str(), "r");
  if (f == nullptr) return "";
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (cert == nullptr) return "";
  char name[16];
  // ".0" is the first number OpenSSL tries for a subject hash.
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
  X509_free(cert);
  return name;
}

// Makes a verified TLS connection and runs one query; a rejected server chain surfaces as that
// query's error.
Result<void> connectVerified(int port) {
  const testing::Sandbox* s = testing::sandbox();
  LinkSettings settings;
  settings.User = s->user;
  settings.Password = s->password;
  settings.Address = "localhost:" + std::to_string(port);
  settings.tls = TlsChoice::kVerified;
  testing::RecordedWarnings warnings;
  Database db(settings, warnings);
  return db.query("SELECT 1", [](Row) -> Result<void> { return {}; });
}

TEST(TlsTrustMysqlTest, VerifiedTlsTrustsTheCertificateFileAndDirectoriesOfTheEnvironment) {
  ASSERT_NE(testing::sandbox(), nullptr);
  const char* port_text = std::getenv("TABULON_TEST_TLS_PORT");
  const char* ca_text = std::getenv("TABULON_TEST_TLS_CA");
  // The TLS server's port and its CA come from the environment the test script sets up.
  ASSERT_TRUE(port_text && ca_text)
      << "no TLS sandbox server: run the tests through scripts/test.sh";
  const int port = std::atoi(port_text);
  const std::string ca = ca_text;

  testing::TempDir tmp;
  // `hashed` holds the CA under its hash name; `empty` holds nothing, so listing it first shows
  // that a miss in one directory moves on to the next.
  const std::string hashed = tmp.path() + "/hashed", empty = tmp.path() + "/empty";
  fs::create_directories(hashed);
  fs::create_directories(empty);
  const std::string name = hashedName(ca);
  ASSERT_FALSE(name.empty());
  fs::copy_file(ca, hashed + "/" + name);

  const KeptVariable file("SSL_CERT_FILE"), dir("SSL_CERT_DIR");
  // The three cases cover the CA found only in the second listed directory, the CA named as the
  // file with an empty directory, and no CA anywhere, which must fail verification.
  const struct {
    const char* label;
    std::optional<std::string> file, dir;
    bool trusted;
  } cases[] = {
      {"CA in a listed directory", std::nullopt, empty + ":" + hashed, true},
      {"CA as the file", ca, empty, true},
      {"CA nowhere", std::nullopt, empty, false},
  };
  for (const auto& c : cases) {
    setOrUnset("SSL_CERT_FILE", c.file);
    setOrUnset("SSL_CERT_DIR", c.dir);
    const auto ok = connectVerified(port);
    if (c.trusted) {
      EXPECT_TRUE(ok) << c.label << ": " << ok.error().message;
    } else {
      ASSERT_FALSE(ok) << c.label;
      // "tls: " in the message shows the failure came from the TLS layer and not from the login or
      // the query.
      EXPECT_THAT(ok.error().message, HasSubstr("tls: ")) << c.label;
    }
    // The connection's changes to the environment are gone.
    EXPECT_EQ(c.file.has_value(), std::getenv("SSL_CERT_FILE") != nullptr) << c.label;
    // Every case sets a directory, so dereferencing c.dir is valid here.
    EXPECT_STREQ(std::getenv("SSL_CERT_DIR"), c.dir->c_str()) << c.label;
  }
}

}  // namespace
}  // namespace tabulon
