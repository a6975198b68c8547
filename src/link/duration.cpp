#include "link/duration.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include "link/link_messages.hpp"
#include "text/hex.hpp"

namespace tabulon {
namespace {

constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;  // |INT64_MIN|

struct Unit {
  std::string_view name;
  std::uint64_t nanoseconds;
};

constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1'000},
    {"\xc2\xb5s", 1'000},  // U+00B5 MICRO SIGN
    {"\xce\xbcs", 1'000},  // U+03BC GREEK SMALL LETTER MU
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::unexpected<Error> invalid(std::string_view whole, const Redaction& shown) {
  return fail(std::string(link_messages::kInvalidDuration) + quoteDurationText(shown.show(whole)));
}

// floor(0.<digits> * unit), exact for any number of digits: multiplying the
// digit string by `unit` from the least significant digit leaves the integer
// part as the final carry. The carry stays below `unit`, so nothing overflows.
std::uint64_t fractionNanoseconds(std::string_view digits, std::uint64_t unit) {
  std::uint64_t carry = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    carry = (static_cast<std::uint64_t>(*it - '0') * unit + carry) / 10;
  }
  return carry;
}

// One number and its unit, as written: "1.5h" is {"1", "5", "h"}.
struct Group {
  std::string_view integer_digits;
  std::string_view fraction_digits;
  std::string_view unit_name;  // empty when the unit is missing
};

// Reads one group from the front of `s` and removes it; std::nullopt when
// `s` starts with no number.
std::optional<Group> readGroup(std::string_view& s) {
  if (!isDigit(s.front()) && s.front() != '.') return std::nullopt;
  Group group;
  std::size_t i = 0;
  while (i < s.size() && isDigit(s[i])) ++i;
  group.integer_digits = s.substr(0, i);
  if (i < s.size() && s[i] == '.') {
    const std::size_t start = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    group.fraction_digits = s.substr(start, i - start);
  }
  if (group.integer_digits.empty() && group.fraction_digits.empty()) return std::nullopt;
  const std::size_t unit_start = i;
  while (i < s.size() && !isDigit(s[i]) && s[i] != '.') ++i;
  group.unit_name = s.substr(unit_start, i - unit_start);
  s.remove_prefix(i);
  return group;
}

const Unit* findUnit(std::string_view name) {
  for (const Unit& unit : kUnits) {
    if (unit.name == name) return &unit;
  }
  return nullptr;
}

// The group's magnitude in nanoseconds, or std::nullopt above 2^63. Every
// partial value is kept at most 2^63, so nothing wraps.
std::optional<std::uint64_t> groupNanoseconds(const Group& group, std::uint64_t unit) {
  std::uint64_t value = 0;
  for (const char c : group.integer_digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMaxMagnitude - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > kMaxMagnitude / unit) return std::nullopt;
  return value * unit + fractionNanoseconds(group.fraction_digits, unit);
}

}  // namespace

std::string quoteDurationText(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      appendHex(out, byte, 2);
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  out += '"';
  return out;
}

Result<Duration> parseDuration(std::string_view whole, const Redaction& shown) {
  std::string_view s = whole;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return Duration{0};
  if (s.empty()) return invalid(whole, shown);

  // Magnitude in nanoseconds, at most 2^63, so the sum cannot wrap.
  std::uint64_t total = 0;
  while (!s.empty()) {
    const auto group = readGroup(s);
    if (!group) return invalid(whole, shown);
    if (group->unit_name.empty()) {
      return fail(std::string(link_messages::kMissingUnit) + quoteDurationText(shown.show(whole)));
    }
    const Unit* unit = findUnit(group->unit_name);
    if (unit == nullptr) {
      return fail(std::string(link_messages::kUnknownUnit) +
                  quoteDurationText(shown.show(group->unit_name)) +
                  std::string(link_messages::kInDuration) + quoteDurationText(shown.show(whole)));
    }
    // The range is checked only once the group's unit is known to be good.
    const auto value = groupNanoseconds(*group, unit->nanoseconds);
    if (!value || *value > kMaxMagnitude - total) return invalid(whole, shown);
    total += *value;
  }
  if (!negative && total == kMaxMagnitude) return invalid(whole, shown);
  if (negative) {
    // -(2^63) has no positive counterpart; build it without negating.
    if (total == kMaxMagnitude) return Duration{std::numeric_limits<std::int64_t>::min()};
    return Duration{-static_cast<std::int64_t>(total)};
  }
  return Duration{static_cast<std::int64_t>(total)};
}

}  // namespace tabulon
