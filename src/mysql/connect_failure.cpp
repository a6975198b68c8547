#include "mysql/connect_failure.hpp"

#include <errmsg.h>
#include <netdb.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "mysql/mysql_error.hpp"
#include "text/system_reason.hpp"

// The library texts matched here are those of Connector/C 3.3, the version
// library_internals.cpp is checked against.

namespace tabulon {
namespace {

constexpr std::string_view kInvalidConnection = "invalid connection";
// Kept in front of a server's error that came instead of the greeting while
// TLS was asked for; the server's number and message follow.
constexpr std::string_view kUnverifiedError =
    "The authenticity of the following error cannot be verified: ";

// The number in the "(N)" that ends many library messages.
std::optional<int> trailingNumber(std::string_view message) {
  if (!message.ends_with(')')) return std::nullopt;
  const std::size_t open = message.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  int value = 0;
  const char* first = message.data() + open + 1;
  const char* last = message.data() + message.size() - 1;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// A transport that could not be opened, in the form the system's dialer
// reports it.
Error dialFailure(std::string_view message, const IoEvents& events, const Endpoint& endpoint) {
  const std::string dial = "dial " + endpoint.shownPeer() + ": ";
  if (events.connect_timed_out) return Error{dial + "i/o timeout"};
  int reason = events.connect_error;
  // A unix socket connects or fails at once, without the wait callback;
  // the library's number is then the system's.
  if (reason == 0) reason = trailingNumber(message).value_or(0);
  if (reason == 0 || reason == EINPROGRESS) return Error{dial + "connect: failed"};
  return Error{dial + "connect: " + systemReason(reason)};
}

Error lookupFailure(std::string_view message, const Endpoint& endpoint) {
  const int code = trailingNumber(message).value_or(EAI_NONAME);
  const std::string reason =
      code == EAI_NONAME ? "no such host" : lowerFirstLetter(gai_strerror(code));
  return Error{"dial " + endpoint.shown_network + ": lookup " + endpoint.shown_host + ": " +
               reason};
}

// A server error that came instead of the greeting while TLS was asked for;
// the library wraps it in a text of its own.
std::optional<Error> unverifiedServerError(std::string_view message) {
  const std::size_t at = message.find(kUnverifiedError);
  if (at == std::string_view::npos) return std::nullopt;
  message.remove_prefix(at + kUnverifiedError.size());
  unsigned int number = 0;
  const auto [end, ec] = std::from_chars(message.data(), message.data() + message.size(), number);
  const std::string_view rest(end, message.data() + message.size() - end);
  if (ec != std::errc() || !rest.starts_with(" - ")) return std::nullopt;
  // Such an error never carries an SQL state: the server sends it before it
  // knows the client speaks the 4.1 protocol.
  return formatMysqlError(number, "", rest.substr(3));
}

// The library reports "Protocol mismatch. Server Version = N Client Version = 10".
Error versionFailure(std::string_view message) {
  constexpr std::string_view kServerVersion = "Server Version = ";
  int version = 0;
  if (const std::size_t at = message.find(kServerVersion); at != std::string_view::npos) {
    const char* first = message.data() + at + kServerVersion.size();
    std::from_chars(first, message.data() + message.size(), version);
  }
  return Error{"unsupported protocol version " + std::to_string(version) +
               ". Version 10 or higher is required"};
}

// A TLS error is a failed read or write when the connection broke or timed
// out; otherwise TLS itself failed (a certificate, a protocol mismatch).
bool isTlsTransferFailure(std::string_view message, const IoEvents& events) {
  return events.timed_out || message.find("unexpected eof") != std::string_view::npos ||
         message.find("reset by peer") != std::string_view::npos ||
         message.find("Broken pipe") != std::string_view::npos;
}

Error tlsFailure(std::string_view message, const IoEvents& events, const Endpoint& endpoint,
                 WarningSink& warnings) {
  if (message.find("server does not support") != std::string_view::npos) {
    return Error{"TLS requested but server does not support TLS"};
  }
  constexpr std::string_view kPrefix = "TLS/SSL error: ";
  if (message.starts_with(kPrefix)) message.remove_prefix(kPrefix.size());
  if (isTlsTransferFailure(message, events)) {
    return transferFailure(CR_SSL_CONNECTION_ERROR, events, endpoint.shownPeer(), warnings);
  }
  return Error{"tls: " + std::string(message)};
}

// A server's error; the library reports "HY000" where the server sent no
// state, which only the guard (for an answer to the login) or the moment
// (an error instead of the greeting) can tell.
Error serverFailure(unsigned int number, std::string_view sqlstate, std::string_view message,
                    const GuardConfig& guard) {
  bool has_state = true;
  if (!guard.greeted) {
    has_state = sqlstate != "HY000";
  } else if (guard.login_error_has_state) {
    has_state = *guard.login_error_has_state;
  }
  return formatMysqlError(number, has_state ? sqlstate : "", message);
}

}  // namespace

unsigned int libraryErrorCause(unsigned int number, std::string_view message) {
  // 2000 also stands for a refused local-file request, with a text of its
  // own.
  if (number == CR_UNKNOWN_ERROR && message.starts_with("Unknown or undefined error")) {
    return CR_MALFORMED_PACKET;
  }
  return number;
}

bool isTransferFailure(unsigned int number) {
  return number == 0 || number == CR_SERVER_LOST || number == CR_SERVER_LOST_EXTENDED ||
         number == CR_SSL_CONNECTION_ERROR || number == CR_MALFORMED_PACKET ||
         number == CR_SERVER_HANDSHAKE_ERR || number == CR_SERVER_GONE_ERROR ||
         number == CR_ERR_NET_READ || number == CR_ERR_NET_WRITE;
}

Error transferFailure(unsigned int cause, const IoEvents& events, const std::string& peer,
                      WarningSink& warnings) {
  // The library reports a failed write as "server has gone away", or as its
  // "Write error" with the system's reason when the socket refused the
  // bytes (a peer that has reset the connection); under TLS a stuck write
  // surfaces as a wait to read, which the callback told apart.
  const bool write = events.timed_out ? events.write_timed_out
                                      : cause == CR_SERVER_GONE_ERROR || cause == CR_ERR_NET_WRITE;
  std::string why = "connection lost";
  if (events.timed_out) {
    why = "i/o timeout";
  } else if (cause == 0 || cause == CR_MALFORMED_PACKET || cause == CR_SERVER_HANDSHAKE_ERR) {
    why = "malformed packet";
  }
  warnAt(warnings, (write ? "write " : "read ") + peer + ": " + why);
  return Error{std::string(write ? kBadConnection : kInvalidConnection)};
}

Error connectFailure(MYSQL* m, const GuardConfig& guard, const IoEvents& events,
                     const Endpoint& endpoint, WarningSink& warnings) {
  if (guard.refusal) return Error{*guard.refusal};
  const std::string message = mysql_error(m);
  const unsigned int number = libraryErrorCause(mysql_errno(m), message);
  if (!isClientError(number) && number != 0) {
    return serverFailure(number, mysql_sqlstate(m), message, guard);
  }
  switch (number) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
      if (auto server = unverifiedServerError(message)) return *server;
      return dialFailure(message, events, endpoint);
    case CR_UNKNOWN_HOST:
      return lookupFailure(message, endpoint);
    case CR_IPSOCK_ERROR:
      if (endpoint.bind == nullptr) break;
      return Error{"dial " + endpoint.shown_network + ": no suitable address found for " +
                   endpoint.shown_host};
    case CR_VERSION_ERROR:
      return versionFailure(message);
    case CR_SSL_CONNECTION_ERROR:
      return tlsFailure(message, events, endpoint, warnings);
    case CR_PLUGIN_NOT_ALLOWED:
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
      // Only a second switch request gets past the guard to the library's own
      // check, whose message does not name the method reliably.
      return Error{std::string(kUnsupportedAuthMessage)};
    default:
      if (isTransferFailure(number)) {
        return transferFailure(number, events, endpoint.shownPeer(), warnings);
      }
  }
  return formatMysqlError(number, mysql_sqlstate(m), message);
}

}  // namespace tabulon
