#include "mysql/interpolate.hpp"

#include <algorithm>
#include <vector>

namespace tabulon {
namespace {

std::uint64_t lengthPrefixSize(std::uint64_t n) {
  if (n < 251) return 1;
  if (n < (1u << 16)) return 3;
  if (n < (1u << 24)) return 4;
  return 9;
}

}  // namespace

std::optional<std::string> interpolateParams(MYSQL* m, std::string_view sql,
                                             std::span<const std::string_view> params) {
  if (static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')) != params.size()) {
    return std::nullopt;
  }
  std::string out;
  std::vector<char> escaped;
  std::size_t next = 0;
  for (const char c : sql) {
    if (c != '?') {
      out += c;
      continue;
    }
    const std::string_view value = params[next++];
    escaped.resize(value.size() * 2 + 1);
    // The library knows the connection's character set, so a multi-byte
    // character never hides a quote from the escaping, and it follows the
    // session's NO_BACKSLASH_ESCAPES status, doubling quotes instead.
    const unsigned long n = mysql_real_escape_string(m, escaped.data(), value.data(), value.size());
    out += '\'';
    out.append(escaped.data(), n);
    out += '\'';
  }
  return out;
}

std::uint64_t executePacketLength(std::span<const std::string_view> params) {
  const std::uint64_t n = params.size();
  std::uint64_t length = 1 + 4 + 1 + 4;
  if (n > 0) length += (n + 7) / 8 + 1 + 2 * n;
  for (const std::string_view p : params) length += lengthPrefixSize(p.size()) + p.size();
  return length;
}

}  // namespace tabulon
