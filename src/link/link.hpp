// The parsed and normalised form of one connection string.
#ifndef TABULON_LINK_LINK_HPP_
#define TABULON_LINK_LINK_HPP_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "link/duration.hpp"
#include "text/redaction.hpp"

namespace tabulon {

enum class TlsChoice {
  kNone,        // no TLS
  kVerified,    // TLS, certificate checked against the host part of Address
  kUnverified,  // TLS, no certificate check
  kPreferred,   // TLS without check when offered, plain text otherwise
};

// How messages show the parts of a parsed string that may hold part of the
// login (see linkRedaction). Settings made in code show every part as it is.
struct ShownLink {
  bool location_hidden = false;  // the network and the address show as "***"
  // Set when part of the value is hidden: how messages show it.
  std::optional<std::string> database;
  std::optional<std::string> collation;

  bool operator==(const ShownLink&) const = default;
};

struct LinkSettings {
  std::string User;
  std::string Password;
  std::string Network = "tcp";
  std::string Address;
  std::string DatabaseName;
  // Parameters whose key is none of the known ones, decoded. Later pieces
  // with the same key replace earlier ones.
  std::map<std::string, std::string> SessionSettings;

  bool allowAllFiles = false;
  bool allowCleartextPasswords = false;
  bool allowFallbackToPlaintext = false;
  bool allowNativePasswords = true;
  bool allowOldPasswords = false;
  std::vector<std::string> charset;
  bool checkConnLiveness = true;
  bool clientFoundRows = false;
  std::string collation;
  bool columnsWithAlias = false;
  bool compress = false;
  std::string connectionAttributes;  // decoded "name:value,..." list
  bool interpolateParams = false;
  std::string loc = "UTC";  // zone name as given ("UTC", "Local", or IANA)
  std::int64_t maxAllowedPacket = 64 << 20;
  bool multiStatements = false;
  bool parseTime = false;
  Duration readTimeout{0};
  bool rejectReadOnly = false;
  std::string serverPubKey;
  Duration timeTruncate{0};
  Duration timeout{0};
  TlsChoice tls = TlsChoice::kNone;
  Duration writeTimeout{0};

  ShownLink shown;

  bool operator==(const LinkSettings&) const = default;
};

// Parses a connection string. Contacts no server; the only outside lookup is
// the system's zoneinfo database for `loc`. On failure the message is the
// exact text the user sees and no settings are returned. Every message, and
// `shown` in the settings, shows the string's pieces through
// linkRedaction(link).
[[nodiscard]] Result<LinkSettings> parseLink(std::string_view link);

// The bytes of `link` that may hold a user name or a password, for any
// message that shows a piece of it. A value that cannot be read as a
// connection string is hidden whole: one without "/", one holding neither
// "@" nor "(" (a key, a token, a key=value list), one whose last "@" stands
// after its last "/" (a password holding "/" and "@", its address part
// missing), and one whose network, as the parser would split it, is none of
// "", "tcp", "tcp4", "tcp6" and "unix" (a URL, a mistyped login). Otherwise
// the bytes before the last "@" are hidden (a password ends there, whatever
// "/" or "?" it holds), or nothing when there is no "@".
Redaction linkRedaction(std::string_view link);

}  // namespace tabulon

#endif  // TABULON_LINK_LINK_HPP_
