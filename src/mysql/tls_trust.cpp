#include "mysql/tls_trust.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tabulon {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct InfosFree {
  void operator()(STACK_OF(X509_INFO) * infos) const {
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  }
};
using InfosPtr = std::unique_ptr<STACK_OF(X509_INFO), InfosFree>;

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Every PEM block of `path` that OpenSSL's file lookup would load, or null
// when the file cannot be read or parsed (the lookup then loads nothing).
InfosPtr readPem(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "r"));
  if (!f) return nullptr;
  InfosPtr infos(PEM_X509_INFO_read(f.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  return infos;
}

// True when `cert` is in the hashed directory `dir`.
bool inDirectory(X509* cert, std::string_view dir) {
  char name[32];
  const unsigned long hash = X509_subject_name_hash(cert);
  for (int i = 0;; ++i) {
    std::snprintf(name, sizeof name, "/%08lx.%d", hash, i);
    const InfosPtr infos = readPem(std::string(dir) + name);
    if (!infos) return false;  // OpenSSL stops at the first missing number
    for (int k = 0; k < sk_X509_INFO_num(infos.get()); ++k) {
      X509* other = sk_X509_INFO_value(infos.get(), k)->x509;
      if (other != nullptr && X509_cmp(cert, other) == 0) return true;
    }
  }
}

bool inAnyDirectory(X509* cert, std::string_view dirs) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string_view dir = dirs.substr(start, end - start);
    if (!dir.empty() && inDirectory(cert, dir)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// The process's store: the captured locations and, once checked, what the
// bundle showed. One lock guards both.
struct ProcessStore {
  std::mutex mutex;
  std::optional<TrustLocations> where;
  std::optional<BundleCheck> bundle;
};

ProcessStore& processStore() {
  static ProcessStore store;
  return store;
}

// The file and directories OpenSSL's defaults read for `where`.
const std::string& defaultFile(const TrustLocations& where) {
  return where.cert_file_env ? *where.cert_file_env : where.default_file;
}
const std::string& defaultDirs(const TrustLocations& where) {
  return where.cert_dir_env ? *where.cert_dir_env : where.default_dir;
}

}  // namespace

TrustLocations currentTrustLocations() {
  return TrustLocations{.cert_file_env = environmentValue(X509_get_default_cert_file_env()),
                        .cert_dir_env = environmentValue(X509_get_default_cert_dir_env()),
                        .default_file = X509_get_default_cert_file(),
                        .default_dir = X509_get_default_cert_dir()};
}

BundleCheck checkBundle(const std::string& file, std::string_view dirs) {
  if (file.empty()) return BundleCheck::kUnusable;
  const InfosPtr infos = readPem(file);
  if (!infos || sk_X509_INFO_num(infos.get()) == 0) return BundleCheck::kUnusable;
  for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
    X509* cert = sk_X509_INFO_value(infos.get(), i)->x509;
    if (cert == nullptr || !inAnyDirectory(cert, dirs)) return BundleCheck::kNeeded;
  }
  return BundleCheck::kRedundant;
}

TrustPaths verifiedTrustPaths(const TrustLocations& where, BundleCheck bundle) {
  TrustPaths paths;
  const bool skip_file = bundle == BundleCheck::kUnusable ||
                         (bundle == BundleCheck::kRedundant && !where.cert_file_env);
  if (!skip_file) paths.ca_file = defaultFile(where);
  // An empty list names no directory; OpenSSL refuses an empty name.
  if (!defaultDirs(where).empty()) paths.ca_path = defaultDirs(where);
  return paths;
}

void startTrustStore() {
  ProcessStore& store = processStore();
  const std::lock_guard lock(store.mutex);
  if (!store.where) store.where = currentTrustLocations();
  // An empty name makes OpenSSL's defaults load nothing from either place.
  setenv(X509_get_default_cert_file_env(), "", 1);
  setenv(X509_get_default_cert_dir_env(), "", 1);
}

TrustPaths verifiedTrustPathsNow() {
  ProcessStore& store = processStore();
  const std::lock_guard lock(store.mutex);
  if (!store.where) store.where = currentTrustLocations();
  // Once per process, under the lock: the other threads wait for the answer
  // instead of reading the bundle too.
  if (!store.bundle)
    store.bundle = checkBundle(defaultFile(*store.where), defaultDirs(*store.where));
  return verifiedTrustPaths(*store.where, *store.bundle);
}

void useTrustLocations(const TrustLocations& where) {
  ProcessStore& store = processStore();
  const std::lock_guard lock(store.mutex);
  store.where = where;
  store.bundle.reset();
}

}  // namespace tabulon
