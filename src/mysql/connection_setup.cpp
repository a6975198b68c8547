#include "mysql/connection_setup.hpp"

#include <mariadb_version.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mysql/auth_guard.hpp"
#include "mysql/collations.hpp"
#include "mysql/connect_failure.hpp"
#include "mysql/io_wait.hpp"
#include "mysql/mysql_library.hpp"
#include "mysql/session_setup.hpp"
#include "mysql/socket_limits.hpp"
#include "mysql/timer_slack.hpp"
#include "mysql/tls_trust.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// One login: the settings, where to, what the guard is to do, and the limits.
struct LoginPlan {
  const LinkSettings& settings;
  const Endpoint& endpoint;
  GuardConfig guard;
  IoLimits limits;
};

// The collation ID to announce, or the error for an unknown collation.
Result<unsigned int> loginCollation(const LinkSettings& settings) {
  if (settings.collation.empty()) return kDefaultCollationId;
  if (auto id = collationId(settings.collation)) return *id;
  if (settings.charset.empty()) return kDefaultCollationId;
  return fail("unknown collation: " +
              quoteText(settings.shown.collation.value_or(settings.collation)));
}

GuardConfig guardConfigFor(const LinkSettings& settings, const Endpoint& endpoint,
                           unsigned int collation_id, const IoLimits& limits,
                           WarningSink& warnings) {
  GuardConfig guard;
  guard.tls_requested = settings.tls != TlsChoice::kNone;
  guard.allow_plaintext =
      settings.allowFallbackToPlaintext || settings.tls == TlsChoice::kPreferred;
  guard.verify_if_tls = settings.tls == TlsChoice::kVerified && guard.allow_plaintext;
  if (settings.tls == TlsChoice::kVerified) guard.trust = verifiedTrustPathsNow();
  guard.empty_user = settings.User.empty();
  guard.collation_id = collation_id;
  guard.allow = AuthPermissions{.native = settings.allowNativePasswords,
                                .cleartext = settings.allowCleartextPasswords,
                                .old = settings.allowOldPasswords};
  guard.limits = limits;
  guard.send_server_host = endpoint.socket.empty() && endpoint.named_host;
  guard.internals_usable = libraryInternalsUsable();
  guard.warnings = &warnings;
  return guard;
}

// Where to connect and how, with nothing left to the library's defaults,
// which come from the environment: port 0 and a missing socket or password
// would be read from MYSQL_TCP_PORT, MYSQL_UNIX_PORT and MYSQL_PWD, plugins
// from MARIADB_PLUGIN_DIR.
void applyTransportOptions(MYSQL* m, const LoginPlan& plan) {
  // The library announces LOAD DATA LOCAL by default and sends whatever
  // file a server names. The tool issues no such statement, so any request
  // can only come from a misbehaving server and gets nothing.
  const unsigned int no_local_infile = 0;
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_infile);
  // "localhost" would otherwise mean the default socket, not TCP.
  const unsigned int protocol =
      plan.endpoint.socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  if (plan.endpoint.bind != nullptr) mysql_optionsv(m, MYSQL_OPT_BIND, plan.endpoint.bind);
  mysql_optionsv(m, MYSQL_PLUGIN_DIR, MARIADB_PLUGINDIR);
  // Our own limit governs what is sent; the library's must not be smaller.
  const unsigned long library_packet_limit = 1ul << 30;
  mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &library_packet_limit);
  installIoWait(m);
}

void applyTlsOptions(MYSQL* m, TlsChoice tls, bool allow_plaintext) {
  const my_bool on = 1;
  if (tls == TlsChoice::kNone) return;  // any TLS option would switch TLS on
  // No CA: giving one would turn on chain checking for the unverified
  // choices; the guard names the verified one's store (see GuardConfig).
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
  // With a plain-text fallback the guard asks for verification once it has
  // seen that the server offers TLS (see GuardConfig::verify_if_tls).
  if (tls == TlsChoice::kVerified && !allow_plaintext) {
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
  }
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

void applyLoginOptions(MYSQL* m, LoginPlan& plan) {
  const LinkSettings& settings = plan.settings;
  // The login carries the announced collation's set; the guard puts the
  // exact collation into the login packet.
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(plan.guard.collation_id);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, cs != nullptr ? cs->csname : "utf8mb4");
  applyTlsOptions(m, settings.tls, plan.guard.allow_plaintext);
  if (settings.compress) mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
  addConnectionAttributes(m, settings.connectionAttributes);
  // Every login runs through the guard; the library's own list refuses any
  // later switch to a method outside the permitted ones before it runs.
  mysql_optionsv(m, MYSQL_DEFAULT_AUTH, kAuthGuardName);
  attachGuardConfig(m, &plan.guard);
  const std::string permitted = permittedMethodList(kAuthGuardName, plan.guard.allow);
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, permitted.c_str());
}

// True for the errors of a server that refuses one more connection because
// it, or the account, has as many as it allows: 1040 (max_connections),
// 1203 (the server's max_user_connections) and 1226 (an account's own
// limits, such as MAX_USER_CONNECTIONS).
bool isConnectionLimitError(unsigned int number) {
  return number == ER_CON_COUNT_ERROR || number == ER_TOO_MANY_USER_CONNECTIONS ||
         number == ER_USER_LIMIT_REACHED;
}

// Creates a handle with every option of the plan and logs in.
Result<MysqlPtr> connectHandle(LoginPlan& plan, WarningSink& warnings) {
  MysqlPtr mysql(mysql_init(nullptr));
  if (!mysql) return fail("out of memory");
  MYSQL* m = mysql.get();
  applyTransportOptions(m, plan);
  applyLoginOptions(m, plan);

  const LinkSettings& settings = plan.settings;
  unsigned long flags = 0;
  if (settings.clientFoundRows) flags |= CLIENT_FOUND_ROWS;
  if (settings.multiStatements) flags |= CLIENT_MULTI_STATEMENTS;
  const char* db = settings.DatabaseName.empty() ? nullptr : settings.DatabaseName.c_str();
  const char* socket = plan.endpoint.socket.empty() ? nullptr : plan.endpoint.socket.c_str();
  const ScopedTimerSlack precise_pause;
  ScopedIoLimits waits(plan.limits, true);
  // An empty user goes as "" (the guard refuses it before the login is
  // sent); the password is never null, which would read MYSQL_PWD.
  if (mysql_real_connect(m, plan.endpoint.host.c_str(), settings.User.c_str(),
                         settings.Password.c_str(), db, plan.endpoint.port, socket,
                         flags) == nullptr) {
    Error failure = connectFailure(m, plan.guard, waits.events(), plan.endpoint, warnings);
    if (isConnectionLimitError(mysql_errno(m))) failure.kind = ErrorKind::kConnectionLimit;
    return std::unexpected(std::move(failure));
  }
  return mysql;
}

void setKeepAlive(MYSQL* m, const Endpoint& endpoint, WarningSink& warnings) {
  if (!endpoint.socket.empty()) return;
  const int on = 1;
  if (setsockopt(mysql_get_socket(m), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    warnings.warn(std::string("set tcp keepalive: ") + std::strerror(errno));
  }
}

}  // namespace

Result<Connection> setUpConnection(const LinkSettings& settings, WarningSink& warnings) {
  if (auto ready = ensureMysqlLibrary(); !ready) return std::unexpected(ready.error());
  auto endpoint = endpointFor(settings);
  if (!endpoint) return std::unexpected(endpoint.error());
  auto collation = loginCollation(settings);
  if (!collation) return std::unexpected(collation.error());

  IoLimits limits{
      .connect = settings.timeout, .read = settings.readTimeout, .write = settings.writeTimeout};
  LoginPlan plan{.settings = settings,
                 .endpoint = *endpoint,
                 .guard = guardConfigFor(settings, *endpoint, *collation, limits, warnings),
                 .limits = limits};
  auto mysql = connectHandle(plan, warnings);
  if (!mysql) return std::unexpected(mysql.error());
  MYSQL* m = mysql->get();
  setKeepAlive(m, *endpoint, warnings);
  // Under TLS the socket carries the limits (see IoLimits). The guard put
  // them there for the login; the library clears them once it is done.
  limits.socket_bounded = mysql_get_ssl_cipher(m) != nullptr && hasDataLimits(limits);
  if (limits.socket_bounded && !putLimitsOnSocket(mysql_get_socket(m), limits)) {
    warnings.warn(std::string("set socket time-outs: ") + std::strerror(errno));
  }

  Connection connection(std::move(*mysql),
                        ConnectionOptions{.limits = limits,
                                          .max_packet = std::nullopt,
                                          .reject_read_only = settings.rejectReadOnly,
                                          .interpolate_params = settings.interpolateParams,
                                          .peer = endpoint->shownPeer()},
                        warnings);
  if (auto ready = prepareSession(connection, settings); !ready) {
    return std::unexpected(ready.error());
  }
  return connection;
}

}  // namespace tabulon
