// The certificate store behind each TLS connection.
//
// The client library builds a fresh OpenSSL context for every TLS connection
// and, as tabulon names no CA file or directory, fills it from OpenSSL's
// default locations: the file that SSL_CERT_FILE names (else the system
// bundle) and the directories that SSL_CERT_DIR lists (else the system's
// hashed directory). Loading the bundle parses every certificate in it, on
// every connection; a hashed directory is only searched, by subject name,
// when a chain needs an issuer. The library has no option that loads no
// store, nor one that keeps a store from one connection to the next: what
// OpenSSL reads from the environment while the context is built is the one
// place where the store can be chosen.
#ifndef TABULON_MYSQL_TLS_TRUST_HPP_
#define TABULON_MYSQL_TLS_TRUST_HPP_

#include <optional>
#include <string>

#include "link/link.hpp"

namespace tabulon {

// Where OpenSSL finds trusted certificates by default.
struct TrustLocations {
  std::optional<std::string> cert_file_env;  // SSL_CERT_FILE, when set
  std::optional<std::string> cert_dir_env;   // SSL_CERT_DIR, when set
  std::string default_file;                  // the system bundle
  std::string default_dir;                   // the system's hashed directory
};

// The locations in force in this process now.
TrustLocations currentTrustLocations();

// Values for SSL_CERT_FILE and SSL_CERT_DIR while one connection is made;
// nullopt leaves a variable as it is.
struct TrustOverride {
  std::optional<std::string> cert_file;
  std::optional<std::string> cert_dir;
};

// The store for one TLS choice:
// - unverified and preferred: no store at all (both variables empty), as no
//   certificate is checked;
// - verified: the same certificates as OpenSSL's defaults, without parsing
//   the system bundle: when SSL_CERT_FILE is not set and the bundle lies in
//   a directory that is searched (one listed in SSL_CERT_DIR, else the
//   default directory), SSL_CERT_FILE becomes empty, so the certificates
//   are found under their hash names in that directory instead. In every
//   other case (SSL_CERT_FILE set, a bundle kept elsewhere) nothing changes.
// - none: nothing changes.
TrustOverride trustOverrideFor(TlsChoice tls, const TrustLocations& where);

// Puts trustOverrideFor(tls, currentTrustLocations()) into the process
// environment while the object lives, and restores both variables when it
// goes. Create it before mysql_real_connect and keep it until that returns.
// It changes the environment of the whole process, so no other thread may
// read or change the environment meanwhile.
class ScopedTrustStore {
 public:
  explicit ScopedTrustStore(TlsChoice tls);
  ~ScopedTrustStore();
  ScopedTrustStore(const ScopedTrustStore&) = delete;
  ScopedTrustStore& operator=(const ScopedTrustStore&) = delete;

 private:
  // The value to put back for each variable this object changed: the old
  // text, or nullopt for a variable that was not set.
  struct Saved {
    bool changed = false;
    std::optional<std::string> value;
  };
  Saved file_;
  Saved dir_;
};

}  // namespace tabulon

#endif  // TABULON_MYSQL_TLS_TRUST_HPP_
