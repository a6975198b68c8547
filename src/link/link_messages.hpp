// Every message the connection-string parser returns, in one place: the
// complete texts, and the beginnings of the texts that go on with a piece of
// the string (shown through the string's Redaction).
#ifndef TABULON_LINK_LINK_MESSAGES_HPP_
#define TABULON_LINK_LINK_MESSAGES_HPP_

#include <array>
#include <string_view>

#include "text/integer.hpp"
#include "text/percent.hpp"

namespace tabulon::link_messages {

// Complete texts.
inline constexpr std::string_view kMissingSlash =
    "invalid DSN: missing the slash separating the database name";
inline constexpr std::string_view kUnescapedParam =
    "invalid DSN: did you forget to escape a param value?";
inline constexpr std::string_view kUnterminatedAddress =
    "invalid DSN: network address not terminated (missing closing brace)";
inline constexpr std::string_view kInvalidLocation = "time: invalid location name";
inline constexpr std::string_view kStrictRemoved = "strict mode has been removed.";
inline constexpr std::string_view kUnsafeCollation =
    "invalid DSN: interpolateParams can not be used with unsafe collations";

// Beginnings; the comment gives what follows.
inline constexpr std::string_view kInvalidBool = "invalid bool value: ";  // the value
// The whole duration, quoted.
inline constexpr std::string_view kInvalidDuration = "time: invalid duration ";
inline constexpr std::string_view kMissingUnit = "time: missing unit in duration ";
// The unit, quoted, kInDuration, and the whole duration, quoted.
inline constexpr std::string_view kUnknownUnit = "time: unknown unit ";
inline constexpr std::string_view kInDuration = " in duration ";
// The value, kTimeTruncateError and the duration's message.
inline constexpr std::string_view kTimeTruncate = "invalid timeTruncate value: ";
inline constexpr std::string_view kTimeTruncateError = ", error: ";
// The value, quoted, then the reason (text/integer.hpp).
inline constexpr std::string_view kParseInt = kParseIntMessage;
// kUrlEscapeMessage (text/percent.hpp) and the bad escape, quoted; alone or
// after one of these three.
inline constexpr std::string_view kBadAttributes = "invalid connectionAttributes value: ";
inline constexpr std::string_view kBadPubKeyName = "invalid value for server pub key name: ";
inline constexpr std::string_view kBadTlsName = "invalid value for TLS config name: ";
inline constexpr std::string_view kUnknownZone = "unknown time zone ";  // the decoded name
// The name, quoted, ": " and the escape's message.
inline constexpr std::string_view kInvalidDbname = "invalid dbname ";
// The network, then kDefaultAddrEnd.
inline constexpr std::string_view kDefaultAddr = "default addr for network '";
inline constexpr std::string_view kDefaultAddrEnd = "' unknown";
// The decoded value.
inline constexpr std::string_view kUnknownTlsName = "invalid value / unknown config name: ";
inline constexpr std::string_view kUnknownPubKey = "invalid value / unknown server pub key name: ";

inline constexpr std::array kCompleteTexts = {
    kMissingSlash,    kUnescapedParam, kUnterminatedAddress,
    kInvalidLocation, kStrictRemoved,  kUnsafeCollation,
};

inline constexpr std::array kBeginnings = {
    kInvalidBool, kInvalidDuration,  kMissingUnit,   kUnknownUnit,    kTimeTruncate,
    kParseInt,    kUrlEscapeMessage, kBadAttributes, kBadPubKeyName,  kBadTlsName,
    kUnknownZone, kInvalidDbname,    kDefaultAddr,   kUnknownTlsName, kUnknownPubKey,
};

}  // namespace tabulon::link_messages

#endif  // TABULON_LINK_LINK_MESSAGES_HPP_
