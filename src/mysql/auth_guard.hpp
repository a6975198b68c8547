// tabulon's authentication guard: a client authentication plugin that the
// library runs after it has read the server's greeting and before it sends
// anything. Every login goes through it. It refuses what must not get a
// login (a server without the 4.1 protocol, a server without TLS when TLS is
// required, an empty user name), checks the method the greeting names and
// the one the server then asks for against the permitted ones, puts the time
// limits on the socket before TLS starts, announces the login collation and
// trims the connection attributes.
#ifndef TABULON_MYSQL_AUTH_GUARD_HPP_
#define TABULON_MYSQL_AUTH_GUARD_HPP_

#include <mysql.h>

#include <optional>
#include <string>

#include "error.hpp"
#include "mysql/auth_methods.hpp"
#include "mysql/io_wait.hpp"
#include "mysql/mysql_library.hpp"
#include "mysql/tls_trust.hpp"
#include "mysql/warning_sink.hpp"

namespace tabulon {

// The plugin's registered name; every handle selects it as its default
// authentication method.
inline constexpr const char* kAuthGuardName = "tabulon_guard";

// The text for a server without the 4.1 protocol.
inline constexpr std::string_view kProtocol41Message =
    "MySQL server does not support required protocol 41+";

// The text for a login without a user name.
inline constexpr std::string_view kEmptyUserMessage =
    "cannot log in without a user name: the MySQL client library would send the "
    "operating-system user's name instead";

// Per-connection instructions and findings; the caller keeps it alive until
// mysql_real_connect returns.
struct GuardConfig {
  bool tls_requested = false;    // any TLS choice but none
  bool allow_plaintext = false;  // go on without TLS when the server has none
  // Verify the certificate when the server offers TLS. Once verification is
  // asked for, the library refuses a server without TLS before the guard
  // runs, so with a plain-text fallback the guard asks for it instead.
  bool verify_if_tls = false;
  // Verified TLS: the trusted certificates, named on the handle once the
  // server turns out to offer TLS (naming a CA earlier would turn TLS on
  // for a plain-text fallback too).
  std::optional<TrustPaths> trust;
  bool empty_user = false;        // the settings name no user
  unsigned int collation_id = 0;  // 0: leave the library's choice
  AuthPermissions allow;
  // Put on the socket before TLS starts (see boundWaitsBySocket).
  IoLimits limits;
  // "_server_host" is sent only for an address with a host and a port.
  bool send_server_host = true;
  // The library is the series tabulon was built for (libraryInternalsUsable):
  // the guard may hand the greeting over and forget a TLS request after a
  // fallback; otherwise it takes the longer way and refuses the fallback.
  bool internals_usable = false;
  // Receives the guard's warnings; never null while the guard runs.
  WarningSink* warnings = nullptr;

  // Findings. The greeting arrived and the guard ran:
  bool greeted = false;
  // The guard refused: the message to report.
  std::optional<std::string> refusal;
  // The server answered the login with an error; whether it carried an SQL
  // state, which the library cannot tell once it has parsed the error.
  std::optional<bool> login_error_has_state;
};

// Attaches `config` to a handle for the guard to find.
void attachGuardConfig(MYSQL* m, GuardConfig* config);

// Registers the plugin with the library; called once per process.
[[nodiscard]] Result<void> registerAuthGuard();

}  // namespace tabulon

#endif  // TABULON_MYSQL_AUTH_GUARD_HPP_
