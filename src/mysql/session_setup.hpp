// The statements that prepare a freshly logged-in session: the packet
// limit, the character set and the session settings.
#ifndef TABULON_MYSQL_SESSION_SETUP_HPP_
#define TABULON_MYSQL_SESSION_SETUP_HPP_

#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "link/link.hpp"
#include "mysql/connection.hpp"

namespace tabulon {

// Runs, in this order: "SELECT @@max_allowed_packet" when the settings ask
// the server for the limit (the limit becomes the answer less one), the
// "SET NAMES" attempts for `charset`, and one "SET key = value, ..." for
// the session settings. Fails with the first step's error; the caller
// closes the connection then.
[[nodiscard]] Result<void> prepareSession(Connection& connection, const LinkSettings& settings);

// The limit from the server's answer for max_allowed_packet: the answer
// less one, also when that leaves no room for any statement. Fails with
// "invalid max_allowed_packet value (%q): %w" when the answer is not a
// decimal integer.
[[nodiscard]] Result<std::int64_t> packetLimitFromAnswer(std::string_view answer);

// "SET k1 = v1, k2 = v2" for the session settings, inserted as they are.
std::string sessionSetStatement(const LinkSettings& settings);

}  // namespace tabulon

#endif  // TABULON_MYSQL_SESSION_SETUP_HPP_
