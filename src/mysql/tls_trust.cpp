#include "mysql/tls_trust.hpp"

#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tabulon {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// True when `file` resolves to a path below `dir` (both resolved through
// their symbolic links, as the system's bundle usually is one).
bool liesIn(const fs::path& file, std::string_view dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  const fs::path real_dir = fs::canonical(fs::path(dir), ec);
  if (ec) return false;
  const fs::path real_file = fs::canonical(file, ec);
  if (ec) return false;
  const fs::path relative = real_file.lexically_relative(real_dir);
  return !relative.empty() && *relative.begin() != "..";
}

// True when `file` lies in one of the directories OpenSSL searches: the
// ":"-separated list `dirs`.
bool liesInAny(const std::string& file, std::string_view dirs) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    if (liesIn(file, dirs.substr(start, end - start))) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

void restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

TrustLocations currentTrustLocations() {
  return TrustLocations{.cert_file_env = environmentValue(X509_get_default_cert_file_env()),
                        .cert_dir_env = environmentValue(X509_get_default_cert_dir_env()),
                        .default_file = X509_get_default_cert_file(),
                        .default_dir = X509_get_default_cert_dir()};
}

TrustOverride trustOverrideFor(TlsChoice tls, const TrustLocations& where) {
  switch (tls) {
    case TlsChoice::kNone:
      return {};
    case TlsChoice::kUnverified:
    case TlsChoice::kPreferred:
      // An empty name makes OpenSSL load nothing from either place.
      return TrustOverride{.cert_file = "", .cert_dir = ""};
    case TlsChoice::kVerified:
      break;
  }
  if (where.cert_file_env) return {};  // the user's own bundle, as asked
  const std::string& dirs = where.cert_dir_env ? *where.cert_dir_env : where.default_dir;
  // The bundle is a copy of certificates that the searched directory holds
  // under their hash names (as the system's tools keep them): skipping it
  // leaves the same trust.
  if (!liesInAny(where.default_file, dirs)) return {};
  return TrustOverride{.cert_file = "", .cert_dir = std::nullopt};
}

ScopedTrustStore::ScopedTrustStore(TlsChoice tls) {
  if (tls == TlsChoice::kNone) return;
  const TrustLocations where = currentTrustLocations();
  const TrustOverride change = trustOverrideFor(tls, where);
  if (change.cert_file) {
    file_ = Saved{.changed = true, .value = where.cert_file_env};
    setenv(X509_get_default_cert_file_env(), change.cert_file->c_str(), 1);
  }
  if (change.cert_dir) {
    dir_ = Saved{.changed = true, .value = where.cert_dir_env};
    setenv(X509_get_default_cert_dir_env(), change.cert_dir->c_str(), 1);
  }
}

ScopedTrustStore::~ScopedTrustStore() {
  if (file_.changed) restore(X509_get_default_cert_file_env(), file_.value);
  if (dir_.changed) restore(X509_get_default_cert_dir_env(), dir_.value);
}

}  // namespace tabulon
