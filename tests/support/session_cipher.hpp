// Whether a connection of the sandbox server is encrypted, as the server
// itself reports it.
#ifndef TABULON_TESTS_SUPPORT_SESSION_CIPHER_HPP_
#define TABULON_TESTS_SUPPORT_SESSION_CIPHER_HPP_

#include <string>

#include "error.hpp"
#include "link/link.hpp"

namespace tabulon::testing {

// Connects as `settings` say and returns the session's TLS cipher ("" for
// a connection without TLS), or the connection's error.
Result<std::string> sessionCipher(const LinkSettings& settings);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_SESSION_CIPHER_HPP_
