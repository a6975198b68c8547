/*
 * Keeps one table of the authentication methods tabulon knows. Each entry holds an optional
 * pointer to the AuthPermissions flag that gates it, plus its refusal text. authRefusal,
 * isKnownMethod and permittedMethodList each scan that table by exact, case-sensitive name.
 */
#include "mysql/auth_methods.hpp"

#include <algorithm>

namespace tabulon {
namespace {

struct Method {
  std::string_view name;
  // Points at one bool member of AuthPermissions, read as allow.*flag for the settings at hand.
  bool AuthPermissions::*flag;  // nullptr: always permitted
  std::string_view refusal;
};

// The order here is the order permittedMethodList writes the names in.
constexpr Method kMethods[] = {
    {kNativeMethod, &AuthPermissions::native,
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

}  // namespace

std::optional<std::string> authRefusal(std::string_view method, const AuthPermissions& allow) {
  for (const Method& known : kMethods) {
    if (known.name != method) continue;
    if (known.flag == nullptr || allow.*known.flag) return std::nullopt;
    return std::string(known.refusal);
  }
  // A name not in the table gets the general unsupported message rather than nullopt.
  return std::string(kUnsupportedAuthMessage);
}

bool isKnownMethod(std::string_view method) {
  return std::ranges::any_of(kMethods, [&](const Method& m) { return m.name == method; });
}

std::string permittedMethodList(std::string_view first, const AuthPermissions& allow) {
  std::string list(first);
  for (const Method& known : kMethods) {
    // With default permissions the result is first followed by
    // ",mysql_native_password,caching_sha2_password,sha256_password,client_ed25519".
    if (known.flag != nullptr && !(allow.*known.flag)) continue;
    list += ',';
    list += known.name;
  }
  return list;
}

}  // namespace tabulon
