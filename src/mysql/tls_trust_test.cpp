/*
 * Tests checkBundle and verifiedTrustPaths. The checkBundle test builds its fixtures on disk:
 * freshly generated self-signed certificates, bundles that concatenate them, and hashed
 * directories whose file names each case chooses. Certificates b and b2 share a subject and so a
 * hash. That lets a directory hold the wrong certificate under the right name, or the right one
 * under a later number or beyond a gap. The second test gives verifiedTrustPaths fixed locations
 * and bundle answers, without reading any file.
 */
#include "mysql/tls_trust.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/sandbox.hpp"

namespace tabulon {
namespace {

namespace fs = std::filesystem;

// Writes a fresh self-signed certificate for `name` to `path`; two calls
// with one name give two certificates with one subject hash.
void writeCertificate(const std::string& path, const char* name) {
  // Each call makes a new key, so b and b2 share a subject name yet differ as certificates.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASSERT_TRUE(key && cert);
  // The value 2 stands for X.509 version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from now for 3600 seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // Making the issuer the subject, and signing with the certificate's own key below, makes it
  // self-signed.
  X509_set_issuer_name(cert, subject);
  X509_set_pubkey(cert, key);
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  PEM_write_X509(f, cert);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// The name OpenSSL looks `pem`'s certificate up by, with number `n`.
std::string hashedName(const std::string& pem, int n = 0) {
  FILE* f = std::fopen(pem.c_str(), "r");
  X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  // A failed read gives the name "missing", which is no hash name, so no lookup can find the
  // certificate under it.
  if (cert == nullptr) return "missing";
  char name[32];
  // For example, n = 1 gives "<hash>.1", the second number OpenSSL's lookup tries.
  std::snprintf(name, sizeof name, "%08lx.%d", X509_subject_name_hash(cert), n);
  X509_free(cert);
  return name;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  // Reads the whole file; a path that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Certificates a, b and b2 (b's subject, another key), and a directory per
// case.
struct Certificates {
  testing::TempDir tmp;
  // `tmp` is declared first, so its directory exists before these paths are built from it, since
  // members are initialized in declaration order.
  std::string a = tmp.path() + "/a.pem", b = tmp.path() + "/b.pem", b2 = tmp.path() + "/b2.pem";
  Certificates() {
    writeCertificate(a, "tabulon test a");
    writeCertificate(b, "tabulon test b");
    writeCertificate(b2, "tabulon test b");
  }
  // Concatenates the PEM files' text, in the given order, into a new file under `name`.
  std::string bundle(const std::vector<std::string>& pems, const std::string& name) {
    const std::string path = tmp.path() + "/" + name;
    std::ofstream out(path);
    for (const auto& pem : pems) out << contentOf(pem);
    return path;
  }
  // A directory holding each pem under the given hashed name.
  std::string dir(const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& name) {
    const std::string path = tmp.path() + "/" + name;
    fs::create_directories(path);
    for (const auto& [pem, hashed] : entries) fs::copy_file(pem, path + "/" + hashed);
    return path;
  }
};

TEST(TlsTrustTest, ABundleIsRedundantOnlyWhenTheDirectoriesHoldEachOfItsCertificates) {
  Certificates c;
  const std::string ab = c.bundle({c.a, c.b}, "ab.crt");
  const std::string garbage = c.tmp.path() + "/garbage.crt";
  // A header with a body that does not decode, so parsing fails and the bundle counts as unusable.
  std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nnot base64\n";
  const std::string both = c.dir({{c.a, hashedName(c.a)}, {c.b, hashedName(c.b)}}, "both");
  const std::string only_a = c.dir({{c.a, hashedName(c.a)}}, "only_a");
  // b2 takes b's name: same subject, other certificate.
  const std::string impostor = c.dir({{c.a, hashedName(c.a)}, {c.b2, hashedName(c.b)}}, "impostor");
  // Here b2 takes ".0" and b sits at ".1", where the search finds it by going on to the next
  // number.
  const std::string second =
      c.dir({{c.a, hashedName(c.a)}, {c.b2, hashedName(c.b)}, {c.b, hashedName(c.b, 1)}}, "second");
  // Here b sits at ".2" with ".1" absent, so the search stops at ".1" and never reaches it.
  const std::string gap =
      c.dir({{c.a, hashedName(c.a)}, {c.b2, hashedName(c.b)}, {c.b, hashedName(c.b, 2)}}, "gap");
  const std::string only_b = c.dir({{c.b, hashedName(c.b)}}, "only_b");
  const struct {
    const char* label;
    std::string file, dirs;
    BundleCheck want;
  } cases[] = {
      {"all there", ab, both, BundleCheck::kRedundant},
      {"one missing", ab, only_a, BundleCheck::kNeeded},
      {"same subject, other certificate", ab, impostor, BundleCheck::kNeeded},
      {"found under the next number", ab, second, BundleCheck::kRedundant},
      {"numbers stop at the first gap", ab, gap, BundleCheck::kNeeded},
      {"spread over a list", ab, c.tmp.path() + "/none:" + only_a + ":" + only_b,
       BundleCheck::kRedundant},
      {"empty list", ab, "", BundleCheck::kNeeded},
      {"no such file", c.tmp.path() + "/none.crt", both, BundleCheck::kUnusable},
      {"malformed", garbage, both, BundleCheck::kUnusable},
      {"empty name", "", both, BundleCheck::kUnusable},
  };
  // In "spread over a list", the first directory does not exist, so its lookup ends at ".0", and a
  // and b are found in different directories; with an empty list nothing is found, so a readable
  // bundle is needed.
  for (const auto& k : cases) {
    EXPECT_EQ(checkBundle(k.file, k.dirs), k.want) << k.label;
  }
}

TEST(TlsTrustTest, AVerifiedConnectionNamesWhatTheDefaultsWouldLoad) {
  // Builds an expected TrustPaths in which {} names nothing.
  const auto paths = [](std::optional<std::string> file, std::optional<std::string> dir) {
    return TrustPaths{.ca_file = std::move(file), .ca_path = std::move(dir)};
  };
  // Neither variable is set, and the default paths need not exist, since verifiedTrustPaths reads
  // no files.
  const TrustLocations system{.cert_file_env = std::nullopt,
                              .cert_dir_env = std::nullopt,
                              .default_file = "/sys/bundle.crt",
                              .default_dir = "/sys/certs"};
  TrustLocations own_file = system, own_dirs = system, empty_dirs = system;
  own_file.cert_file_env = "/own/ca.pem";
  own_dirs.cert_dir_env = "/own/a:/own/b";
  // An empty SSL_CERT_DIR differs from an unset one: it replaces the system directory with no
  // directory at all, so ca_path stays unset.
  empty_dirs.cert_dir_env = "";
  const struct {
    const char* label;
    TrustLocations where;
    BundleCheck bundle;
    TrustPaths want;
  } cases[] = {
      {"system, bundle redundant", system, BundleCheck::kRedundant, paths({}, "/sys/certs")},
      {"system, bundle needed", system, BundleCheck::kNeeded,
       paths("/sys/bundle.crt", "/sys/certs")},
      {"system, no bundle", system, BundleCheck::kUnusable, paths({}, "/sys/certs")},
      // The user's own file is loaded as asked, even when redundant.
      {"own file", own_file, BundleCheck::kRedundant, paths("/own/ca.pem", "/sys/certs")},
      {"own file unusable", own_file, BundleCheck::kUnusable, paths({}, "/sys/certs")},
      {"own directories", own_dirs, BundleCheck::kNeeded,
       paths("/sys/bundle.crt", "/own/a:/own/b")},
      {"no directories", empty_dirs, BundleCheck::kNeeded, paths("/sys/bundle.crt", {})},
  };
  for (const auto& k : cases) {
    const TrustPaths got = verifiedTrustPaths(k.where, k.bundle);
    EXPECT_EQ(got.ca_file, k.want.ca_file) << k.label;
    EXPECT_EQ(got.ca_path, k.want.ca_path) << k.label;
  }
}

}  // namespace
}  // namespace tabulon
