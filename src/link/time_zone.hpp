// Checking time-zone names against the system's zoneinfo database.
#ifndef TABULON_LINK_TIME_ZONE_HPP_
#define TABULON_LINK_TIME_ZONE_HPP_

#include <string_view>

#include "error.hpp"

namespace tabulon {

// Succeeds when `name` is "", "UTC" or "Local", or names a zone of the
// system database: a file under /usr/share/zoneinfo that starts with "TZif".
// Fails with "time: invalid location name" when the name contains "..", or
// begins with "/" or a backslash, and with "unknown time zone " + `shown`
// (the name as messages show it) when no such zone file exists. Only the
// system directory is consulted. Reads at most four bytes of one file and
// keeps nothing between calls.
[[nodiscard]] Result<void> checkTimeZone(std::string_view name, std::string_view shown);
[[nodiscard]] inline Result<void> checkTimeZone(std::string_view name) {
  return checkTimeZone(name, name);
}

}  // namespace tabulon

#endif  // TABULON_LINK_TIME_ZONE_HPP_
