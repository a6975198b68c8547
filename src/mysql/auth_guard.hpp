// tabulon's authentication guard: a client authentication plugin that the
// library runs after it has read the server's greeting and before it sends
// anything. It enforces the TLS choice before any credential leaves the
// machine, announces the login collation, and checks every authentication
// method the server asks for against the ones the settings permit.
#ifndef TABULON_MYSQL_AUTH_GUARD_HPP_
#define TABULON_MYSQL_AUTH_GUARD_HPP_

#include <mysql.h>

#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// The plugin's registered name; the handle selects it as its default
// authentication method.
inline constexpr const char* kAuthGuardName = "tabulon_guard";

// Which authentication methods a connection may use.
struct AuthPermissions {
  bool native = true;      // mysql_native_password
  bool cleartext = false;  // mysql_clear_password
  bool old = false;        // mysql_old_password
};

// Why `method` may not be used: the message for a method the permissions
// refuse or that tabulon does not support at all, nullopt when permitted.
std::optional<std::string> authRefusal(std::string_view method, const AuthPermissions& allow);

// The text for a method tabulon does not support.
inline constexpr std::string_view kUnsupportedAuthMessage =
    "this authentication plugin is not supported";

// The text for a server without the 4.1 protocol.
inline constexpr std::string_view kProtocol41Message =
    "MySQL server does not support required protocol 41+";

// The comma-separated list of permitted methods for the library's own check
// (guard included), built from exact names only.
std::string permittedMethodList(const AuthPermissions& allow);

// Per-connection instructions; the handle keeps it alive until
// mysql_real_connect returns.
struct GuardConfig {
  bool tls_requested = false;    // any TLS choice but none
  bool allow_plaintext = false;  // go on without TLS when the server has none
  // Verify the certificate when the server offers TLS. Once verification is
  // asked for, the library refuses a server without TLS before the guard
  // runs, so with a plain-text fallback the guard asks for it instead.
  bool verify_if_tls = false;
  unsigned int collation_id = 0;  // 0: leave the library's choice
  AuthPermissions allow;
  // Stop after learning which method the server asks for, never logging
  // in: used to name a method the library refused on its own.
  bool diagnose_only = false;
  // Receives the guard's warnings; never null while the guard runs.
  WarningSink* warnings = nullptr;
  // Filled by the guard when it refused: the message to report.
  std::optional<std::string> refusal;
};

// Attaches `config` to a handle for the guard to find.
void attachGuardConfig(MYSQL* m, GuardConfig* config);

// Registers the plugin with the library; called once per process.
[[nodiscard]] Result<void> registerAuthGuard();

}  // namespace tabulon

#endif  // TABULON_MYSQL_AUTH_GUARD_HPP_
