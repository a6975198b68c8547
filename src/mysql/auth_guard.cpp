#include "mysql/auth_guard.hpp"

#include <errmsg.h>
#include <mariadb_version.h>
#include <mysql/client_plugin.h>

#include <cstring>

#include "mysql/library_internals.hpp"
#include "mysql/mysql_error.hpp"
#include "mysql/socket_limits.hpp"

namespace tabulon {
namespace {

constexpr const char* kUserDataKey = "tabulon_guard";

GuardConfig* configOf(MYSQL* m) {
  void* found = nullptr;
  if (mysql_get_optionv(m, MARIADB_OPT_USERDATA, const_cast<char*>(kUserDataKey), &found) != 0) {
    return nullptr;
  }
  return static_cast<GuardConfig*>(found);
}

int refuse(MYSQL* m, GuardConfig& config, std::string message) {
  setConnectError(m, CR_AUTH_PLUGIN_ERR, message);
  config.refusal = std::move(message);
  return CR_ERROR;
}

// What the greeting rules out before anything is sent.
std::optional<std::string> checkServer(const MYSQL* m, const GuardConfig& config) {
  if ((m->server_capabilities & CLIENT_PROTOCOL_41) == 0) return std::string(kProtocol41Message);
  const bool server_tls = (m->server_capabilities & CLIENT_SSL) != 0;
  if (config.tls_requested && !server_tls && !config.allow_plaintext) {
    return "TLS requested but server does not support TLS";
  }
  return std::nullopt;
}

// The method that answers the greeting: the one it names, or native when
// it names none. One that cannot be used gets the warning and native takes
// its place; the error is returned when native cannot be used either.
Result<std::string> greetingAnswerMethod(const MYSQL* m, const GuardConfig& config) {
  std::string method = greetingMethod(m);
  if (method.empty()) method = kNativeMethod;
  const auto why = authRefusal(method, config.allow);
  if (!why) return method;
  if (!isKnownMethod(method)) warnAt(*config.warnings, "unknown auth plugin:" + method);
  config.warnings->warn("could not use requested auth plugin '" + method + "': " + *why);
  if (auto native_why = authRefusal(kNativeMethod, config.allow)) return fail(*native_why);
  return std::string(kNativeMethod);
}

// TLS: no plain-text fallback may count as encrypted, verification when
// asked for, and the time limits on the socket before the handshake, which
// OpenSSL runs on the blocking socket where the wait callback never comes.
// Returns why the login must not go on.
std::optional<std::string> prepareTls(MYSQL* m, GuardConfig& config) {
  const bool server_tls = (m->server_capabilities & CLIENT_SSL) != 0;
  if (!config.tls_requested) return std::nullopt;
  if (!server_tls) {
    // A permitted fallback (checkServer refused the others).
    if (!config.internals_usable) {
      return std::string(
                 "server does not support TLS, and tabulon falls back to plain text only with "
                 "the MySQL client library it was built for (MariaDB Connector/C " +
                 std::string(MARIADB_PACKAGE_VERSION).substr(0, 3) + ".x; this one is ") +
             mysql_get_client_info() + ")";
    }
    if (!forgetTlsRequest(m)) {
      return "server does not support TLS, and the MySQL client library would go on as if the "
             "connection were encrypted";
    }
    return std::nullopt;
  }
  if (config.verify_if_tls) {
    const my_bool on = 1;
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
  }
  if (config.trust) {
    // The library reads both when it builds the TLS context, inside the
    // guard's first write.
    if (config.trust->ca_file) mysql_optionsv(m, MYSQL_OPT_SSL_CA, config.trust->ca_file->c_str());
    if (config.trust->ca_path) {
      mysql_optionsv(m, MYSQL_OPT_SSL_CAPATH, config.trust->ca_path->c_str());
    }
  }
  if (hasDataLimits(config.limits) && !boundWaitsBySocket(mysql_get_socket(m), config.limits)) {
    config.warnings->warn(std::string("set socket time-outs: ") + std::strerror(errno));
  }
  return std::nullopt;
}

// The library adds its own attributes inside mysql_real_connect, after every
// option; only here, once it has, can the ones tabulon does not send go.
void trimAttributes(MYSQL* m, const GuardConfig& config) {
  mysql_optionsv(m, MYSQL_OPT_CONNECT_ATTR_DELETE, "_client_version");
  if (!config.send_server_host) mysql_optionsv(m, MYSQL_OPT_CONNECT_ATTR_DELETE, "_server_host");
}

// Looks at the server's reply to the login, left in the handle's buffer: a
// request to switch to a method that is not permitted is refused (the
// library's own list refuses it as well, before the method runs), and
// whether an error carried an SQL state is noted. Otherwise `pass` is
// returned, for the library to act on the reply.
int checkReply(MYSQL* m, GuardConfig& config, int pass) {
  const ServerReply reply = lastServerReply(m);
  if (reply.kind == ServerReply::Kind::kError) config.login_error_has_state = reply.has_state;
  if (reply.kind != ServerReply::Kind::kSwitchRequest) return pass;
  auto why = authRefusal(reply.method, config.allow);
  if (!why) return pass;
  if (!isKnownMethod(reply.method)) warnAt(*config.warnings, "unknown auth plugin:" + reply.method);
  return refuse(m, config, std::move(*why));
}

// Reads the server's reply to what has been sent. Reading first, before
// anything was sent, makes the library send the login with empty
// authentication data; the server then names the method the account
// needs, and nothing secret has gone out.
int awaitReply(MYSQL_PLUGIN_VIO* vio, MYSQL* m, GuardConfig& config) {
  unsigned char* packet = nullptr;
  // The library hands a plugin only continuation packets; anything else
  // (OK, error, switch request) reads as a failure but stays in the
  // handle's buffer. A failed read leaves the library's error in place.
  if (vio->read_packet(vio, &packet) < 0 && m->net.last_errno != 0) {
    if (!isClientError(m->net.last_errno)) checkReply(m, config, CR_ERROR);
    return CR_ERROR;
  }
  return checkReply(m, config, CR_OK_HANDSHAKE_COMPLETE);
}

// Methods that compute their first answer from the greeting's data; the
// others (ed25519, the old method) need data only a switch request brings.
bool answersGreeting(std::string_view method) {
  return method == kNativeMethod || method == "caching_sha2_password" ||
         method == "sha256_password" || method == "mysql_clear_password";
}

int guardAuthenticate(MYSQL_PLUGIN_VIO* vio, MYSQL* m);

st_mysql_client_plugin_AUTHENTICATION guard_plugin = {
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN,
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION,
    kAuthGuardName,
    "tabulon",
    "Checks the server, TLS and authentication methods before any credential is sent",
    {1, 0, 0},
    "Proprietary",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    guardAuthenticate,
};

// The login goes with the answer of the greeting's method when the library
// lets the guard hand over to it, and with an empty one otherwise.
int answerGreeting(MYSQL_PLUGIN_VIO* vio, MYSQL* m, GuardConfig& config,
                   const std::string& method) {
  if (config.internals_usable && answersGreeting(method)) {
    if (auto result = answerGreetingWith(vio, m, &guard_plugin, method.c_str())) {
      // CR_OK: the answer is written and the reply not yet read; otherwise
      // the method has read the reply itself.
      return *result == CR_OK ? awaitReply(vio, m, config) : checkReply(m, config, *result);
    }
  }
  return awaitReply(vio, m, config);
}

// Runs once per login, after the greeting has been read and before the
// library has written anything: the TLS request, the TLS handshake and the
// login packet all happen inside the first write or read in answerGreeting.
int guardAuthenticate(MYSQL_PLUGIN_VIO* vio, MYSQL* m) {
  GuardConfig* config = configOf(m);
  if (config == nullptr || config->warnings == nullptr) {
    setConnectError(m, CR_AUTH_PLUGIN_ERR, "authentication guard without configuration");
    return CR_ERROR;
  }
  config->greeted = true;
  if (auto why = checkServer(m, *config)) return refuse(m, *config, std::move(*why));
  auto method = greetingAnswerMethod(m, *config);
  if (!method) return refuse(m, *config, method.error().message);
  if (config->empty_user) return refuse(m, *config, std::string(kEmptyUserMessage));
  if (auto why = prepareTls(m, *config)) return refuse(m, *config, std::move(*why));
  if (config->collation_id != 0) announceCollation(m, config->collation_id);
  trimAttributes(m, *config);
  return answerGreeting(vio, m, *config, *method);
}

}  // namespace

void attachGuardConfig(MYSQL* m, GuardConfig* config) {
  mysql_optionsv(m, MARIADB_OPT_USERDATA, const_cast<char*>(kUserDataKey),
                 static_cast<void*>(config));
}

Result<void> registerAuthGuard() {
  // The handle only receives an error text if registration fails.
  MYSQL* scratch = mysql_init(nullptr);
  if (scratch == nullptr) return fail("out of memory");
  const bool ok = mysql_client_register_plugin(
                      scratch, reinterpret_cast<st_mysql_client_plugin*>(&guard_plugin)) != nullptr;
  std::string why = ok ? "" : mysql_error(scratch);
  mysql_close(scratch);
  if (!ok) return fail("could not register the authentication guard: " + why);
  return {};
}

}  // namespace tabulon
