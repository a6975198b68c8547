#include <errmsg.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/address.hpp"
#include "mysql/auth_guard.hpp"
#include "mysql/collations.hpp"
#include "mysql/connection_setup.hpp"
#include "mysql/mysql_error.hpp"
#include "mysql/mysql_library.hpp"
#include "mysql/session_setup.hpp"
#include "mysql/timer_slack.hpp"
#include "mysql/tls_trust.hpp"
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
  // The address named no host; `host` is then the loopback address.
  bool empty_host = false;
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
  e.empty_host = hp->host.empty();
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
  // After a switch request the library's message names the method wrongly;
  // the caller names it (see diagnoseRefusal).
  if (number == CR_PLUGIN_NOT_ALLOWED) return Error{std::string(kUnsupportedAuthMessage)};
  if (number == CR_VERSION_ERROR) {
    // "Protocol mismatch. Server Version = N Client Version = 10"
    const std::size_t at = message.find("Version = ");
    if (at != std::string::npos) {
      const int version = std::atoi(message.c_str() + at + 10);
      return Error{"unsupported protocol version " + std::to_string(version) +
                   ". Version 10 or higher is required"};
    }
  }
  if (number == CR_IPSOCK_ERROR && endpoint.bind != nullptr) {
    return Error{"dial " + network + ": no suitable address found for " + endpoint.host};
  }
  return connectionError(m);
}

// The collation ID to announce, or the error for an unknown collation.
Result<unsigned int> loginCollation(const LinkSettings& settings) {
  if (settings.collation.empty()) return kDefaultCollationId;
  if (auto id = collationId(settings.collation)) return *id;
  if (!settings.charset.empty()) return fail("unknown collation: " + quoteText(settings.collation));
  return kDefaultCollationId;
}

// The character-set name that makes the library announce `collation_id`,
// when that collation is its set's default; empty otherwise.
std::string charsetNameFor(unsigned int collation_id) {
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(collation_id);
  if (cs == nullptr) return "";
  const MARIADB_CHARSET_INFO* by_name = mariadb_get_charset_by_name(cs->csname);
  return by_name != nullptr && by_name->nr == collation_id ? cs->csname : "";
}

// The guard costs one round trip per login (the server has to name the
// method again after the guard's empty answer), so it runs only for what
// the library cannot do alone: refusing a server without TLS before the
// login is sent (unverified TLS, or a fallback that must not leak the
// password), announcing a collation the library cannot name, and telling
// a refused native method from the greeting.
bool needsGuard(const LinkSettings& settings, const std::string& charset_name) {
  if (settings.tls == TlsChoice::kUnverified || settings.tls == TlsChoice::kPreferred) {
    return true;
  }
  if (settings.tls == TlsChoice::kVerified && settings.allowFallbackToPlaintext) return true;
  return !settings.allowNativePasswords || charset_name.empty();
}

// How one handle is made: the settings, where to, and the guard (nullptr
// for a login the library runs alone).
struct Attempt {
  const LinkSettings& settings;
  const Endpoint& endpoint;
  GuardConfig* guard;
  std::string charset_name;
  IoLimits limits;
};

// Creates a handle with every option of the settings and logs in.
// `library_refused` tells whether the library refused an authentication
// method on its own.
Result<MysqlPtr> connectHandle(const Attempt& a, bool* library_refused) {
  const LinkSettings& settings = a.settings;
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
      a.endpoint.socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  if (a.endpoint.bind != nullptr) mysql_optionsv(m, MYSQL_OPT_BIND, a.endpoint.bind);
  // The login carries this set's default collation; the guard replaces it
  // where the wanted collation is not a default one.
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME,
                 a.charset_name.empty() ? "utf8mb4" : a.charset_name.c_str());
  // Our own limit governs what is sent; the library's must not be smaller.
  const unsigned long library_packet_limit = 1ul << 30;
  mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &library_packet_limit);
  GuardConfig no_guard;
  applyTls(m, settings.tls, a.guard ? *a.guard : no_guard);
  if (settings.compress) mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
  addConnectionAttributes(m, settings.connectionAttributes);

  // The library refuses every method outside this list before it runs, so
  // a refused method sends nothing.
  const AuthPermissions allow{.native = settings.allowNativePasswords,
                              .cleartext = settings.allowCleartextPasswords,
                              .old = settings.allowOldPasswords};
  std::string permitted = permittedMethodList(allow);
  if (a.guard != nullptr) {
    mysql_optionsv(m, MYSQL_DEFAULT_AUTH, kAuthGuardName);
    attachGuardConfig(m, a.guard);
  } else {
    permitted.erase(0, permitted.find(',') + 1);  // the guard's own name
  }
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, permitted.c_str());
  if (hasLimits(a.limits)) installIoWait(m);

  unsigned long flags = 0;
  if (settings.clientFoundRows) flags |= CLIENT_FOUND_ROWS;
  if (settings.multiStatements) flags |= CLIENT_MULTI_STATEMENTS;
  const char* db = settings.DatabaseName.empty() ? nullptr : settings.DatabaseName.c_str();
  const char* host = a.endpoint.socket.empty() ? a.endpoint.host.c_str() : "localhost";
  const char* socket = a.endpoint.socket.empty() ? nullptr : a.endpoint.socket.c_str();
  const ScopedTrustStore trust(settings.tls);
  const ScopedTimerSlack precise_pause;
  ScopedIoLimits waits(a.limits, true);
  const bool connected =
      mysql_real_connect(m, host, settings.User.c_str(), settings.Password.c_str(), db,
                         a.endpoint.port, socket, flags) != nullptr;
  // The guard's configuration stays attached but is not used again: the
  // guard runs only inside a login, and the tool never logs in twice on
  // one handle.
  if (!connected) {
    // Its list is matched by substring, so a name inside a permitted one
    // passes it and then fails to load.
    // The library's list is matched by substring, so a name inside a
    // permitted one passes it and then fails to load; that failure is
    // reported under the number of whatever error followed.
    const std::string_view message = mysql_error(m);
    *library_refused = mysql_errno(m) == CR_PLUGIN_NOT_ALLOWED ||
                       mysql_errno(m) == CR_AUTH_PLUGIN_CANNOT_LOAD ||
                       (message.starts_with("Plugin ") &&
                        message.find(" could not be loaded") != std::string_view::npos);
    static const GuardConfig kNoRefusal;
    return std::unexpected(
        connectFailure(m, a.guard ? *a.guard : kNoRefusal, a.endpoint, settings.Network));
  }
  return mysql;
}

// Names the method behind a refusal of the library's own, whose message
// cannot be trusted to name it: a second handshake runs through the guard,
// which stops at the server's request, before anything secret is sent and
// without logging in, and reports (and warns) as for any refusal.
Error diagnoseRefusal(const Attempt& failed, WarningSink& warnings) {
  GuardConfig guard;
  guard.warnings = &warnings;
  guard.tls_requested = failed.settings.tls != TlsChoice::kNone;
  guard.allow = AuthPermissions{.native = failed.settings.allowNativePasswords,
                                .cleartext = failed.settings.allowCleartextPasswords,
                                .old = failed.settings.allowOldPasswords};
  guard.diagnose_only = true;
  Attempt again = failed;
  again.guard = &guard;
  bool refused_again = false;
  auto ignored = connectHandle(again, &refused_again);
  if (guard.refusal) return Error{*guard.refusal};
  return Error{std::string(kUnsupportedAuthMessage)};
}

}  // namespace

Result<Connection> setUpConnection(const LinkSettings& settings, WarningSink& warnings) {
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
  if (settings.tls == TlsChoice::kVerified && endpoint->empty_host) {
    return fail("tls: cannot verify the server certificate: the address has no host name");
  }
  auto collation = loginCollation(settings);
  if (!collation) return std::unexpected(collation.error());

  IoLimits limits{
      .connect = settings.timeout, .read = settings.readTimeout, .write = settings.writeTimeout};
  const std::string charset_name = charsetNameFor(*collation);
  GuardConfig guard;
  guard.warnings = &warnings;
  guard.tls_requested = settings.tls != TlsChoice::kNone;
  guard.allow_plaintext =
      settings.allowFallbackToPlaintext || settings.tls == TlsChoice::kPreferred;
  guard.allow = AuthPermissions{.native = settings.allowNativePasswords,
                                .cleartext = settings.allowCleartextPasswords,
                                .old = settings.allowOldPasswords};
  guard.collation_id = *collation;
  const Attempt attempt{.settings = settings,
                        .endpoint = *endpoint,
                        .guard = needsGuard(settings, charset_name) ? &guard : nullptr,
                        .charset_name = charset_name,
                        .limits = limits};
  bool library_refused = false;
  auto mysql = connectHandle(attempt, &library_refused);
  if (!mysql) {
    if (library_refused && attempt.guard == nullptr) {
      return std::unexpected(diagnoseRefusal(attempt, warnings));
    }
    return std::unexpected(mysql.error());
  }
  MYSQL* m = mysql->get();
  if ((m->server_capabilities & CLIENT_PROTOCOL_41) == 0) {
    // The library speaks the 4.1 protocol to every server; the guard
    // refuses such a server before the login, this catches it otherwise.
    return std::unexpected(Error{std::string(kProtocol41Message)});
  }

  if (endpoint->socket.empty()) {
    const int on = 1;
    if (setsockopt(mysql_get_socket(m), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
      warnings.warn(std::string("set tcp keepalive: ") + std::strerror(errno));
    }
  }
  if (mysql_get_ssl_cipher(m) != nullptr &&
      (limits.read > Duration::zero() || limits.write > Duration::zero())) {
    // Under TLS the library reads and writes through OpenSSL on a blocking
    // socket and never reaches the wait callback: the socket itself must
    // carry the limits.
    if (!boundSocketTimes(m, limits)) {
      warnings.warn(std::string("set socket time-outs: ") + std::strerror(errno));
    }
    limits.socket_bounded = true;
  }

  Connection connection(std::move(*mysql),
                        ConnectionOptions{.limits = limits,
                                          .max_packet = 0,
                                          .reject_read_only = settings.rejectReadOnly,
                                          .interpolate_params = settings.interpolateParams},
                        warnings);
  if (auto ready = prepareSession(connection, settings); !ready) {
    return std::unexpected(ready.error());
  }
  return connection;
}

}  // namespace tabulon
