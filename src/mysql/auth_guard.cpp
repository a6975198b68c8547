#include "mysql/auth_guard.hpp"

#include <errmsg.h>
#include <mysql/client_plugin.h>

#include <cstdio>
#include <cstring>

namespace tabulon {
namespace {

constexpr const char* kUserDataKey = "tabulon_guard";
// Longest method name looked at in a switch request.
constexpr std::size_t kMaxMethodName = 64;

struct Method {
  std::string_view name;
  bool AuthPermissions::*flag;  // nullptr: always permitted
  std::string_view refusal;
};

constexpr Method kMethods[] = {
    {"mysql_native_password", &AuthPermissions::native,
     "this user requires mysql native password authentication"},
    {"caching_sha2_password", nullptr, ""},
    {"sha256_password", nullptr, ""},
    {"mysql_clear_password", &AuthPermissions::cleartext,
     "this user requires clear text authentication. If you still want to use it, please add "
     "'allowCleartextPasswords=1' to your DSN"},
    {"mysql_old_password", &AuthPermissions::old,
     "this user requires old password authentication. If you still want to use it, please add "
     "'allowOldPasswords=1' to your DSN."},
    {"client_ed25519", nullptr, ""},
};

void setError(MYSQL* m, unsigned int number, std::string_view message) {
  m->net.last_errno = number;
  std::snprintf(m->net.sqlstate, sizeof m->net.sqlstate, "%s", "HY000");
  std::snprintf(m->net.last_error, sizeof m->net.last_error, "%.*s",
                static_cast<int>(message.size()), message.data());
}

GuardConfig* configOf(MYSQL* m) {
  void* found = nullptr;
  if (mysql_get_optionv(m, MARIADB_OPT_USERDATA, const_cast<char*>(kUserDataKey), &found) != 0) {
    return nullptr;
  }
  return static_cast<GuardConfig*>(found);
}

int refuse(MYSQL* m, GuardConfig* config, std::string message) {
  setError(m, CR_AUTH_PLUGIN_ERR, message);
  config->refusal = std::move(message);
  return CR_ERROR;
}

// Runs once per login, after the greeting has been read and before the
// library has written anything: the TLS request, the TLS handshake and the
// login packet all happen inside the first read below.
int guardAuthenticate(MYSQL_PLUGIN_VIO* vio, MYSQL* m) {
  GuardConfig* config = configOf(m);
  if (config == nullptr) {
    setError(m, CR_AUTH_PLUGIN_ERR, "authentication guard without configuration");
    return CR_ERROR;
  }
  if ((m->server_capabilities & CLIENT_PROTOCOL_41) == 0) {
    return refuse(m, config, std::string(kProtocol41Message));
  }
  const bool server_tls = (m->server_capabilities & CLIENT_SSL) != 0;
  if (config->tls_requested && !server_tls) {
    if (!config->allow_plaintext) {
      return refuse(m, config, "TLS requested but server does not support TLS");
    }
    // The library would otherwise still count the connection as encrypted,
    // and caching_sha2_password would then send the password in clear text.
    m->options.use_ssl = 0;
  }
  if (config->verify_if_tls && server_tls) {
    const my_bool on = 1;
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
  }
  if (config->collation_id != 0) {
    if (MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(config->collation_id)) {
      m->charset = cs;
    }
  }

  // Reading first makes the library send the login with empty
  // authentication data; the server answers by naming the method the
  // account needs, and nothing secret has been sent yet.
  unsigned char* packet = nullptr;
  // The library hands a plugin only continuation packets; anything else
  // (OK, error, switch request) reads as a failure but stays in the
  // handle's buffer for the library to act on once the guard returns.
  if (vio->read_packet(vio, &packet) < 0 && m->net.last_errno != 0) return CR_ERROR;
  const unsigned char* reply = m->net.read_pos;
  if (reply != nullptr && reply[0] == 0xfe) {
    // A request to switch methods, naming the method the account needs.
    const auto* name = reinterpret_cast<const char*>(reply + 1);
    std::string method(name, strnlen(name, kMaxMethodName));
    // The pre-4.1 form of the request names no method. (Its length is not
    // available here, so a bare request followed by old buffer bytes would
    // read as an unknown method and be refused all the same.)
    if (method.empty()) method = "mysql_old_password";
    if (auto why = authRefusal(method, config->allow)) {
      if (*why == kUnsupportedAuthMessage)
        warnAt(*config->warnings, "unknown auth plugin:" + method);
      // The greeting of a MySQL or MariaDB server names either
      // mysql_native_password or caching_sha2_password, and only the first
      // can be refused: a refused native request stands for the greeting's
      // method, which the user is told could not be used.
      if (method == "mysql_native_password") {
        config->warnings->warn("could not use requested auth plugin '" + method + "': " + *why);
      }
      return refuse(m, config, std::move(*why));
    }
  }
  if (config->diagnose_only) {
    setError(m, CR_AUTH_PLUGIN_ERR, "login stopped after naming the method");
    return CR_ERROR;
  }
  // The library continues from the packet just read: an OK, an error, or
  // the switch to a permitted method.
  return CR_OK_HANDSHAKE_COMPLETE;
}

st_mysql_client_plugin_AUTHENTICATION guard_plugin = {
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN,
    MYSQL_CLIENT_AUTHENTICATION_PLUGIN_INTERFACE_VERSION,
    kAuthGuardName,
    "tabulon",
    "Checks TLS and authentication methods before any credential is sent",
    {1, 0, 0},
    "Proprietary",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    guardAuthenticate,
};

}  // namespace

std::optional<std::string> authRefusal(std::string_view method, const AuthPermissions& allow) {
  for (const Method& known : kMethods) {
    if (known.name != method) continue;
    if (known.flag == nullptr || allow.*known.flag) return std::nullopt;
    return std::string(known.refusal);
  }
  return std::string(kUnsupportedAuthMessage);
}

std::string permittedMethodList(const AuthPermissions& allow) {
  std::string list = kAuthGuardName;
  for (const Method& known : kMethods) {
    if (known.flag != nullptr && !(allow.*known.flag)) continue;
    list += ',';
    list += known.name;
  }
  return list;
}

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
