#include "mysql/tls_trust.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/kept_variable.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

namespace fs = std::filesystem;

bool operator==(const TrustOverride& a, const TrustOverride& b) {
  return a.cert_file == b.cert_file && a.cert_dir == b.cert_dir;
}

std::string show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "unset"; }

// A system layout like Debian's: a hashed directory holding the bundle, the
// default file a link to it, and a bundle kept outside any directory.
struct Layout {
  testing::TempDir tmp;
  std::string certs = tmp.path() + "/certs";
  std::string other = tmp.path() + "/other";
  std::string bundle = certs + "/ca-certificates.crt";
  std::string link = tmp.path() + "/cert.pem";
  std::string outside = tmp.path() + "/bundle.pem";
  Layout() {
    fs::create_directories(certs);
    fs::create_directories(other);
    std::ofstream(bundle) << "certificates\n";
    std::ofstream(outside) << "certificates\n";
    fs::create_symlink(bundle, link);
  }
};

TEST(TlsTrustTest, EachChoiceGetsTheStoreItNeeds) {
  Layout l;
  const TrustOverride unchanged{};
  const TrustOverride no_store{.cert_file = "", .cert_dir = ""};
  const TrustOverride no_bundle{.cert_file = "", .cert_dir = std::nullopt};
  const struct {
    const char* label;
    TlsChoice tls;
    std::optional<std::string> file_env, dir_env;
    std::string default_file;
    TrustOverride want;
  } cases[] = {
      {"none", TlsChoice::kNone, std::nullopt, std::nullopt, l.link, unchanged},
      {"unverified", TlsChoice::kUnverified, std::nullopt, std::nullopt, l.link, no_store},
      {"unverified, own file", TlsChoice::kUnverified, l.outside, l.other, l.link, no_store},
      {"preferred", TlsChoice::kPreferred, std::nullopt, std::nullopt, l.link, no_store},
      // The bundle, reached through a link, lies in the default directory.
      {"verified", TlsChoice::kVerified, std::nullopt, std::nullopt, l.link, no_bundle},
      {"verified, bundle named directly", TlsChoice::kVerified, std::nullopt, std::nullopt,
       l.bundle, no_bundle},
      // SSL_CERT_FILE is the user's choice and is read as it is.
      {"verified, own file", TlsChoice::kVerified, l.outside, std::nullopt, l.link, unchanged},
      {"verified, own file empty", TlsChoice::kVerified, "", std::nullopt, l.link, unchanged},
      // SSL_CERT_DIR replaces the default directory: the bundle may be skipped
      // only when one of the listed directories holds it.
      {"verified, dir list with certs", TlsChoice::kVerified, std::nullopt, l.other + ":" + l.certs,
       l.link, no_bundle},
      {"verified, dir without the bundle", TlsChoice::kVerified, std::nullopt, l.other, l.link,
       unchanged},
      {"verified, empty dir list", TlsChoice::kVerified, std::nullopt, "", l.link, unchanged},
      {"verified, bundle outside", TlsChoice::kVerified, std::nullopt, std::nullopt, l.outside,
       unchanged},
      {"verified, no bundle", TlsChoice::kVerified, std::nullopt, std::nullopt,
       l.certs + "/missing.crt", unchanged},
  };
  for (const auto& c : cases) {
    const TrustLocations where{.cert_file_env = c.file_env,
                               .cert_dir_env = c.dir_env,
                               .default_file = c.default_file,
                               .default_dir = l.certs};
    const TrustOverride got = trustOverrideFor(c.tls, where);
    EXPECT_TRUE(got == c.want) << c.label << ": file " << show(got.cert_file) << ", dir "
                               << show(got.cert_dir);
  }
}

using testing::KeptVariable;

TEST(TlsTrustTest, TheEnvironmentChangesOnlyWhileTheScopeLives) {
  const KeptVariable file("SSL_CERT_FILE"), dir("SSL_CERT_DIR");
  setenv("SSL_CERT_FILE", "/own/ca.pem", 1);
  unsetenv("SSL_CERT_DIR");
  {
    const ScopedTrustStore trust(TlsChoice::kUnverified);
    EXPECT_STREQ(std::getenv("SSL_CERT_FILE"), "");
    EXPECT_STREQ(std::getenv("SSL_CERT_DIR"), "");
  }
  EXPECT_STREQ(std::getenv("SSL_CERT_FILE"), "/own/ca.pem");
  EXPECT_EQ(std::getenv("SSL_CERT_DIR"), nullptr);
  for (const TlsChoice tls : {TlsChoice::kNone, TlsChoice::kVerified}) {
    const ScopedTrustStore trust(tls);
    EXPECT_STREQ(std::getenv("SSL_CERT_FILE"), "/own/ca.pem");
    EXPECT_EQ(std::getenv("SSL_CERT_DIR"), nullptr);
  }
}

}  // namespace
}  // namespace tabulon
