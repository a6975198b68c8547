// Writing text parameters into a statement on the client side.
#ifndef TABULON_MYSQL_INTERPOLATE_HPP_
#define TABULON_MYSQL_INTERPOLATE_HPP_

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabulon {

// `sql` with each "?" replaced by the matching parameter as a quoted string
// literal, escaped by the library for the connection's character set and
// for the session's NO_BACKSLASH_ESCAPES mode. Nullopt when the number of
// markers differs from the number of parameters.
std::optional<std::string> interpolateParams(MYSQL* m, std::string_view sql,
                                             std::span<const std::string_view> params);

// Length of the packet that executes a prepared statement with these text
// parameters: command, statement ID, flags, iteration count, NULL bitmap,
// types and the length-prefixed values.
std::uint64_t executePacketLength(std::span<const std::string_view> params);

}  // namespace tabulon

#endif  // TABULON_MYSQL_INTERPOLATE_HPP_
