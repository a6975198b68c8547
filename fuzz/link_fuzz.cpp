// Fuzzes parseLink: any text in, settings or one of the documented messages
// out, the same both times; accepted settings are normalised (a network and
// an address are always there, a TCP address always carries a port).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "link/link.hpp"

namespace {

using tabulon::LinkSettings;
using tabulon::fuzz::require;

// Messages that are complete texts.
constexpr std::array<std::string_view, 6> kExactMessages = {
    "invalid DSN: missing the slash separating the database name",
    "invalid DSN: did you forget to escape a param value?",
    "invalid DSN: network address not terminated (missing closing brace)",
    "time: invalid location name",
    "strict mode has been removed.",
    "invalid DSN: interpolateParams can not be used with unsafe collations",
};

// Messages that carry a value after a fixed beginning.
constexpr std::array<std::string_view, 15> kMessagePrefixes = {
    "invalid bool value: ",
    "time: invalid duration \"",
    "time: missing unit in duration \"",
    "time: unknown unit \"",
    "invalid timeTruncate value: ",
    "strconv.ParseInt: parsing \"",
    "invalid URL escape \"",
    "invalid connectionAttributes value: invalid URL escape \"",
    "invalid value for server pub key name: invalid URL escape \"",
    "invalid value for TLS config name: invalid URL escape \"",
    "unknown time zone ",
    "invalid dbname \"",
    "default addr for network '",
    "invalid value / unknown config name: ",
    "invalid value / unknown server pub key name: ",
};

bool isSpecifiedMessage(std::string_view message) {
  for (const auto exact : kExactMessages) {
    if (message == exact) return true;
  }
  for (const auto prefix : kMessagePrefixes) {
    if (message.starts_with(prefix)) return true;
  }
  return false;
}

bool sameSettings(const LinkSettings& a, const LinkSettings& b) {
  return a.User == b.User && a.Password == b.Password && a.Network == b.Network &&
         a.Address == b.Address && a.DatabaseName == b.DatabaseName &&
         a.SessionSettings == b.SessionSettings && a.charset == b.charset &&
         a.collation == b.collation && a.connectionAttributes == b.connectionAttributes &&
         a.loc == b.loc && a.maxAllowedPacket == b.maxAllowedPacket &&
         a.readTimeout == b.readTimeout && a.timeout == b.timeout &&
         a.writeTimeout == b.writeTimeout && a.timeTruncate == b.timeTruncate && a.tls == b.tls &&
         a.allowFallbackToPlaintext == b.allowFallbackToPlaintext && a.compress == b.compress &&
         a.allowNativePasswords == b.allowNativePasswords &&
         a.allowCleartextPasswords == b.allowCleartextPasswords &&
         a.allowOldPasswords == b.allowOldPasswords;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view link = tabulon::fuzz::asText(data, size);
  const auto first = tabulon::parseLink(link);
  const auto second = tabulon::parseLink(link);
  require(first.has_value() == second.has_value(), "accepts or rejects deterministically", link);
  if (!first) {
    const std::string& message = first.error().message;
    require(message == second.error().message, "same message twice", link);
    require(isSpecifiedMessage(message), "message is one of the specified texts", message);
    return 0;
  }
  const LinkSettings& s = *first;
  require(sameSettings(s, *second), "same settings twice", link);
  require(!s.Network.empty(), "a network is always set", link);
  require(!s.Address.empty(), "an address is always set", link);
  require(s.Network != "tcp" || s.Address.find(':') != std::string::npos,
          "a TCP address carries a port", link);
  require(s.User.find(':') == std::string::npos, "a user name holds no colon", link);
  require(s.serverPubKey.empty(), "no server public key is ever accepted", link);
  // Every part taken as written is a piece of the string itself.
  require(link.find(s.User) != std::string_view::npos, "the user comes from the string", link);
  require(link.find(s.Password) != std::string_view::npos, "the password comes from the string",
          link);
  return 0;
}
