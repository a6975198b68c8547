// The collations a connection may announce at login, by name, with the IDs
// MySQL publishes for them.
#ifndef TABULON_MYSQL_COLLATIONS_HPP_
#define TABULON_MYSQL_COLLATIONS_HPP_

#include <optional>
#include <string_view>

namespace tabulon {

// The collation announced when the settings name none: utf8mb4_general_ci.
inline constexpr unsigned int kDefaultCollationId = 45;

// The ID of `name` (exact, case-sensitive match), or nullopt when the name is
// not one of the 143 known collations.
std::optional<unsigned int> collationId(std::string_view name);

}  // namespace tabulon

#endif  // TABULON_MYSQL_COLLATIONS_HPP_
