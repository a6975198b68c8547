// Decoding of the idiomatic style's keys ("handles", "json_tags", "types",
// "struct_names", "rename", "exclude"),
// whose values the configuration handler gathers whole before they are read.
#ifndef TABULON_CONFIG_TEAM_KEYS_HPP_
#define TABULON_CONFIG_TEAM_KEYS_HPP_

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "error.hpp"

namespace tabulon {

// How deep a value of these keys may nest: "types" is an object of objects.
inline constexpr std::size_t kTeamValueDepth = 2;

// Stores `value`, the value of the member at `path` that selects `field`,
// into `keys`. null leaves the key unset. Fails, naming the member, on a
// value the key cannot take:
//   member handles: expected a boolean, found a string
//   member json_tags: "kebab" is not a json tag form (accepted: ...)
//   member types.decimal.go: "decimal.Decimal()" is not a Go type name
//   member rename."orders": "purchase" is not an exported Go identifier
//   member exclude[0]: "*" would exclude every table
// A number in `value` stands as a JSON number of any value.
[[nodiscard]] Result<void> decodeTeamKey(ConfigField field, const nlohmann::json& value,
                                         const std::string& path, TeamKeys& keys);

// Fails when a key of the idiomatic style is given where the classic style
// is in force: at the top level when the document's style is classic, in an
// entry whose own style is classic (see decodeConfig).
[[nodiscard]] Result<void> checkTeamKeysHaveTheirStyle(const Config& config);

}  // namespace tabulon

#endif  // TABULON_CONFIG_TEAM_KEYS_HPP_
