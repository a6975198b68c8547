// OpenSSL as Debian builds it looks for the system's certificates under
// /usr/lib/ssl, which only Debian-like systems with the openssl package have.
// The portable binary is linked with --wrap for the two functions that name
// those places (OpenSSL's own default lookups and tabulon's trust-store code
// call them), so that a missing default falls back to where the common
// distributions keep their CA bundle and hashed directory. The environment
// (SSL_CERT_FILE, SSL_CERT_DIR) still comes first, as OpenSSL reads it
// before calling these.
#include <sys/stat.h>

#include <array>

extern "C" const char* __real_X509_get_default_cert_file();
extern "C" const char* __real_X509_get_default_cert_dir();

namespace {

// The first of `candidates` that exists as a file (or, for directories, as
// a directory); `fallback` when none does.
template <std::size_t N>
const char* firstExisting(const char* fallback, const std::array<const char*, N>& candidates,
                          bool directory) {
  for (const char* path : candidates) {
    struct stat st;
    if (stat(path, &st) == 0 && (directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
      return path;
    }
  }
  return fallback;
}

}  // namespace

extern "C" const char* __wrap_X509_get_default_cert_file() {
  static const char* const file = [] {
    const char* compiled_in = __real_X509_get_default_cert_file();
    return firstExisting(compiled_in,
                         std::array{
                             compiled_in,
                             "/etc/ssl/certs/ca-certificates.crt",  // Debian, Ubuntu, Arch
                             "/etc/pki/tls/certs/ca-bundle.crt",    // Fedora, RHEL
                             "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // RHEL 7+
                             "/etc/ssl/ca-bundle.pem",                             // openSUSE
                             "/etc/ssl/cert.pem",                                  // Alpine
                         },
                         false);
  }();
  return file;
}

extern "C" const char* __wrap_X509_get_default_cert_dir() {
  static const char* const dir = [] {
    const char* compiled_in = __real_X509_get_default_cert_dir();
    return firstExisting(compiled_in,
                         std::array{compiled_in, "/etc/ssl/certs", "/etc/pki/tls/certs"}, true);
  }();
  return dir;
}
