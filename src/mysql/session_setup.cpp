#include "mysql/session_setup.hpp"

#include <charconv>
#include <limits>
#include <optional>

#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// The error for a text that is not a signed 64-bit decimal integer.
std::optional<std::string> integerError(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  const std::string prefix = "strconv.ParseInt: parsing " + quoteText(text) + ": ";
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return prefix + "invalid syntax";
  }
  std::int64_t value = 0;
  const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return prefix + "value out of range";
  if (ec != std::errc() || end != text.data() + text.size()) return prefix + "invalid syntax";
  return std::nullopt;
}

// Runs a statement whose rows, if any, do not matter.
Result<void> run(Connection& connection, std::string_view sql) {
  return connection.query(sql, [](Row) -> Result<void> { return {}; });
}

}  // namespace

Result<std::int64_t> packetLimitFromAnswer(std::string_view answer) {
  if (auto why = integerError(answer)) {
    return fail("invalid max_allowed_packet value (" + quoteText(answer) + "): " + *why);
  }
  std::int64_t value = 0;
  std::from_chars(answer.data() + (answer.front() == '+' ? 1 : 0), answer.data() + answer.size(),
                  value);
  return value - 1;
}

std::string sessionSetStatement(const LinkSettings& settings) {
  std::string sql = "SET ";
  bool first = true;
  for (const auto& [key, value] : settings.SessionSettings) {
    if (!first) sql += ", ";
    first = false;
    sql += key;
    sql += " = ";
    sql += value;
  }
  return sql;
}

Result<void> prepareSession(Connection& connection, const LinkSettings& settings) {
  if (settings.maxAllowedPacket <= 0) {
    std::optional<std::string> answer;
    auto asked = connection.query("SELECT @@max_allowed_packet", [&](Row row) -> Result<void> {
      if (!answer && !row.empty()) answer = std::string(row[0].value_or(""));
      return {};
    });
    if (!asked) return asked;
    auto limit = packetLimitFromAnswer(answer.value_or(""));
    if (!limit) return std::unexpected(limit.error());
    connection.setMaxPacket(*limit);
  } else {
    connection.setMaxPacket(settings.maxAllowedPacket);
  }

  if (!settings.charset.empty()) {
    Result<void> last;
    for (const std::string& name : settings.charset) {
      std::string sql = "SET NAMES " + name;
      if (!settings.collation.empty()) sql += " COLLATE " + settings.collation;
      last = run(connection, sql);
      if (last) {
        connection.adoptCharset(name);
        break;
      }
      // A broken connection cannot run the next attempt.
      if (!connection.isOpen()) return last;
    }
    if (!last) return last;
  }

  if (!settings.SessionSettings.empty()) {
    if (auto ok = run(connection, sessionSetStatement(settings)); !ok) return ok;
  }
  return {};
}

}  // namespace tabulon
