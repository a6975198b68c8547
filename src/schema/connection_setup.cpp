#include <errmsg.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "run/console.hpp"
#include "schema/address.hpp"
#include "schema/auth_guard.hpp"
#include "schema/collations.hpp"
#include "schema/connection.hpp"
#include "schema/mysql_error.hpp"
#include "schema/mysql_library.hpp"
#include "schema/session_setup.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// Where mysql_real_connect should go: a TCP host and port, or a socket path.
struct Endpoint {
  std::string host;  // empty for a unix socket
  unsigned int port = 0;
  std::string socket;
  // For tcp4 and tcp6: the wildcard address of that family. Binding the
  // client socket to it makes every address of the other family fail, so
  // the library connects over the wanted family while the host name stays
  // what the certificate is checked against.
  const char* bind = nullptr;
};

Result<Endpoint> endpointFor(const LinkSettings& s) {
  if (s.Network == "unix") return Endpoint{.host = "", .port = 0, .socket = s.Address};
  if (s.Network != "tcp" && s.Network != "tcp4" && s.Network != "tcp6") {
    return fail("dial " + s.Network + ": unknown network " + s.Network);
  }
  auto hp = splitHostPort(s.Address);
  if (!hp) return fail("dial " + s.Network + ": " + hp.error().message);
  // The library reads a comma-separated host as a list of hosts to try in
  // turn, which would connect somewhere the user did not name.
  if (hp->host.find(',') != std::string::npos) {
    return fail("dial " + s.Network + ": lookup " + hp->host + ": no such host");
  }
  auto port = parsePort(s.Network, hp->port);
  if (!port) return std::unexpected(port.error());
  Endpoint e{.host = hp->host.empty() ? "127.0.0.1" : hp->host, .port = *port, .socket = ""};
  if (s.Network == "tcp4") e.bind = "0.0.0.0";
  if (s.Network == "tcp6") e.bind = "::";
  return e;
}

// The pairs of `connectionAttributes`: pieces split at ",", each at its
// first ":"; a piece without ":" is left out.
void addConnectionAttributes(MYSQL* m, const std::string& list) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = piece.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = piece.substr(0, colon), value = piece.substr(colon + 1);
    // The library refuses empty names and values; such a pair is not sent.
    if (name.empty() || value.empty()) continue;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_ATTR_ADD, name.c_str(), value.c_str());
  }
}

void applyTls(MYSQL* m, TlsChoice tls, GuardConfig& guard) {
  const my_bool on = 1;
  switch (tls) {
    case TlsChoice::kNone:
      // No TLS option at all: any of them would switch TLS on.
      break;
    case TlsChoice::kVerified:
      mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
      if (guard.allow_plaintext) {
        guard.verify_if_tls = true;
      } else {
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
      }
      break;
    case TlsChoice::kUnverified:
    case TlsChoice::kPreferred:
      // No CA either: giving one would turn on chain checking.
      mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
      break;
  }
}

// The error of a failed mysql_real_connect, in the tool's words where the
// library's text would mislead.
Error connectFailure(MYSQL* m, const GuardConfig& guard, const Endpoint& endpoint,
                     const std::string& network) {
  if (guard.refusal) return Error{*guard.refusal};
  const unsigned int number = mysql_errno(m);
  const std::string message = mysql_error(m);
  if (number == CR_SSL_CONNECTION_ERROR &&
      message.find("server does not support") != std::string::npos) {
    return Error{"TLS requested but server does not support TLS"};
  }
  if (number == CR_PLUGIN_NOT_ALLOWED) return Error{std::string(kUnsupportedAuthMessage)};
  if (number == CR_VERSION_ERROR) {
    const std::size_t at = message.find("server version = ");
    if (at != std::string::npos) {
      const int version = std::atoi(message.c_str() + at + 17);
      return Error{"unsupported protocol version " + std::to_string(version) +
                   ". Version 10 or higher is required"};
    }
  }
  if (number == CR_IPSOCK_ERROR && endpoint.bind != nullptr) {
    return Error{"dial " + network + ": no suitable address found for " + endpoint.host};
  }
  return connectionError(m);
}

}  // namespace

Result<Connection> setUpConnection(const LinkSettings& settings) {
  if (auto ready = ensureMysqlLibrary(); !ready) return std::unexpected(ready.error());
  auto endpoint = endpointFor(settings);
  if (!endpoint) return std::unexpected(endpoint.error());
  if (settings.tls == TlsChoice::kVerified && !endpoint->socket.empty()) {
    // The library would check the certificate against "localhost", a name
    // the user never gave.
    return fail(
        "tls: cannot verify the server certificate over a unix socket: "
        "the address has no host name");
  }

  GuardConfig guard;
  guard.tls_requested = settings.tls != TlsChoice::kNone;
  guard.allow_plaintext =
      settings.allowFallbackToPlaintext || settings.tls == TlsChoice::kPreferred;
  guard.allow = AuthPermissions{.native = settings.allowNativePasswords,
                                .cleartext = settings.allowCleartextPasswords,
                                .old = settings.allowOldPasswords};
  guard.collation_id = kDefaultCollationId;
  if (!settings.collation.empty()) {
    if (auto id = collationId(settings.collation)) {
      guard.collation_id = *id;
    } else if (!settings.charset.empty()) {
      return fail("unknown collation: " + quoteText(settings.collation));
    }
  }

  MysqlPtr mysql(mysql_init(nullptr));
  if (!mysql) return fail("out of memory");
  MYSQL* m = mysql.get();

  // The library announces LOAD DATA LOCAL by default and sends whatever
  // file a server names. The tool issues no such statement, so any request
  // can only come from a misbehaving server and gets nothing.
  const unsigned int no_local_infile = 0;
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_infile);
  // "localhost" would otherwise mean the default socket, not TCP.
  const unsigned int protocol =
      endpoint->socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  if (endpoint->bind != nullptr) mysql_optionsv(m, MYSQL_OPT_BIND, endpoint->bind);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Our own limit governs what is sent; the library's must not be smaller.
  const unsigned long library_packet_limit = 1ul << 30;
  mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &library_packet_limit);
  applyTls(m, settings.tls, guard);
  if (settings.compress) mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
  addConnectionAttributes(m, settings.connectionAttributes);

  // Every login starts in the guard; the library's own list refuses any
  // method the guard did not see.
  const std::string permitted = permittedMethodList(guard.allow);
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, permitted.c_str());
  mysql_optionsv(m, MYSQL_DEFAULT_AUTH, kAuthGuardName);
  attachGuardConfig(m, &guard);

  IoLimits limits{
      .connect = settings.timeout, .read = settings.readTimeout, .write = settings.writeTimeout};
  if (hasLimits(limits)) installIoWait(m);

  unsigned long flags = 0;
  if (settings.clientFoundRows) flags |= CLIENT_FOUND_ROWS;
  if (settings.multiStatements) flags |= CLIENT_MULTI_STATEMENTS;
  const char* db = settings.DatabaseName.empty() ? nullptr : settings.DatabaseName.c_str();
  const char* host = endpoint->socket.empty() ? endpoint->host.c_str() : "localhost";
  const char* socket = endpoint->socket.empty() ? nullptr : endpoint->socket.c_str();
  {
    ScopedIoLimits waits(limits, true);
    if (!mysql_real_connect(m, host, settings.User.c_str(), settings.Password.c_str(), db,
                            endpoint->port, socket, flags)) {
      return std::unexpected(connectFailure(m, guard, *endpoint, settings.Network));
    }
  }
  // The guard's configuration lives on this stack frame only.
  attachGuardConfig(m, nullptr);

  if (endpoint->socket.empty()) {
    const int on = 1;
    if (setsockopt(mysql_get_socket(m), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
      logWarning(std::string("set tcp keepalive: ") + std::strerror(errno));
    }
  }
  if (mysql_get_ssl_cipher(m) != nullptr &&
      (limits.read > Duration::zero() || limits.write > Duration::zero())) {
    // Under TLS the library reads and writes through OpenSSL on a blocking
    // socket and never reaches the wait callback: the socket itself must
    // carry the limits.
    if (!boundSocketTimes(m, limits)) {
      logWarning(std::string("set socket time-outs: ") + std::strerror(errno));
    }
    limits.socket_bounded = true;
  }

  Connection connection(std::move(mysql),
                        ConnectionOptions{.limits = limits,
                                          .max_packet = 0,
                                          .reject_read_only = settings.rejectReadOnly,
                                          .interpolate_params = settings.interpolateParams});
  if (auto ready = prepareSession(connection, settings); !ready) {
    return std::unexpected(ready.error());
  }
  return connection;
}

}  // namespace tabulon
