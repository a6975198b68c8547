// The authentication methods tabulon accepts, and which settings permit them.
#ifndef TABULON_MYSQL_AUTH_METHODS_HPP_
#define TABULON_MYSQL_AUTH_METHODS_HPP_

#include <optional>
#include <string>
#include <string_view>

namespace tabulon {

// Which authentication methods a connection may use.
struct AuthPermissions {
  bool native = true;      // mysql_native_password
  bool cleartext = false;  // mysql_clear_password
  bool old = false;        // mysql_old_password
};

// The method used when the greeting names none, and the fallback for a
// greeting method that cannot be used.
inline constexpr std::string_view kNativeMethod = "mysql_native_password";

// The text for a method tabulon does not support.
inline constexpr std::string_view kUnsupportedAuthMessage =
    "this authentication plugin is not supported";

// Why `method` may not be used: the message for a method the permissions
// refuse or that tabulon does not support at all, nullopt when permitted.
std::optional<std::string> authRefusal(std::string_view method, const AuthPermissions& allow);

// True when tabulon knows `method` (whether or not it is permitted).
bool isKnownMethod(std::string_view method);

// The comma-separated list of permitted methods for the library's own check,
// `first` (the authentication guard) in front, built from exact names only.
std::string permittedMethodList(std::string_view first, const AuthPermissions& allow);

}  // namespace tabulon

#endif  // TABULON_MYSQL_AUTH_METHODS_HPP_
