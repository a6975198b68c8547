// The certificate store behind each TLS connection.
//
// The client library builds a fresh OpenSSL context for every TLS
// connection. Given a CA file or directory list on the handle
// (MYSQL_OPT_SSL_CA, MYSQL_OPT_SSL_CAPATH) it loads exactly those and checks
// the server's chain against them; given neither, it loads OpenSSL's default
// locations, which OpenSSL reads from SSL_CERT_FILE and SSL_CERT_DIR (else
// the system bundle and the system's hashed directory). Loading a bundle
// parses every certificate in it, on every connection; a hashed directory
// is only searched, by subject hash, when a chain needs an issuer.
//
// So a verified connection names its store on its own handle, with what
// OpenSSL's defaults would have loaded, and the unverified choices, which
// check no certificate and may not name a CA (a CA turns chain checking
// on), get OpenSSL's defaults, which the library start-up empties once for
// the whole process (startTrustStore). Nothing changes the environment
// while connecting, so connections may be made from several threads at once.
#ifndef TABULON_MYSQL_TLS_TRUST_HPP_
#define TABULON_MYSQL_TLS_TRUST_HPP_

#include <optional>
#include <string>
#include <string_view>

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

// What a verified connection names on its handle; nullopt names nothing.
// `ca_path` may list several directories, separated by ":".
struct TrustPaths {
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_path;
};

// What reading a PEM bundle showed.
enum class BundleCheck {
  kUnusable,   // missing, unreadable or malformed: OpenSSL's defaults load nothing from it
  kRedundant,  // every certificate is in the directories, under its hash name
  kNeeded,     // it holds something the directories lack
};

// Reads the bundle `file` and looks each of its certificates up in the
// hashed directories `dirs` (":"-separated) as OpenSSL does: by subject
// hash, in the files <hash>.0, <hash>.1, ... up to the first missing one,
// comparing the whole certificate. A bundle holding anything but
// certificates (a revocation list) is needed.
BundleCheck checkBundle(const std::string& file, std::string_view dirs);

// The store of a verified connection: what OpenSSL's defaults load for
// `where`, that is the file (SSL_CERT_FILE, else the system bundle) and the
// directories (SSL_CERT_DIR, else the system's directory); `bundle` is
// checkBundle's answer for that file against those directories. An unusable
// file is left out, as the defaults skip it. The system bundle is left out
// also when redundant; a file the user names in SSL_CERT_FILE never is.
TrustPaths verifiedTrustPaths(const TrustLocations& where, BundleCheck bundle);

// Captures the locations of the environment for verified connections, then
// empties SSL_CERT_FILE and SSL_CERT_DIR for the rest of the process, so
// that a connection that names no store loads none. Called once, by the
// library start-up, before any connection is made.
void startTrustStore();

// The store for a verified connection made now, from the locations
// startTrustStore captured. The bundle is checked once per process, by the
// first caller; the others wait for that answer. Safe to call from several
// threads at once.
TrustPaths verifiedTrustPathsNow();

// Replaces the captured locations (and forgets the bundle check), for tests
// that point the defaults at a directory and bundle of their own.
void useTrustLocations(const TrustLocations& where);

}  // namespace tabulon

#endif  // TABULON_MYSQL_TLS_TRUST_HPP_
