/*
 * Sets up a freshly logged-in session in three steps, all through Connection::query, in a fixed
 * order. First comes the packet limit, taken from the settings or asked of the server and reduced
 * by one. Next, each character-set name is tried with SET NAMES until one succeeds. Last, the
 * session settings are sent as a single SET statement. The connection keeps the packet limit and
 * the adopted character set as each step ends, and the first failing step ends the setup with its
 * error.
 */
#include "mysql/session_setup.hpp"

#include <limits>
#include <optional>
#include <string>

#include "text/go_quote.hpp"
#include "text/integer.hpp"

namespace tabulon {
namespace {

// Runs a statement whose rows, if any, do not matter.
Result<void> run(Connection& connection, std::string_view sql) {
  // The callback accepts every row and reports success, so only the statement's own failure
  // reaches the caller.
  return connection.query(sql, [](Row) -> Result<void> { return {}; });
}

}  // namespace

Result<std::int64_t> packetLimitFromAnswer(std::string_view answer) {
  auto value = parseInt64(answer);
  if (!value) {
    return fail("invalid max_allowed_packet value (" + quoteText(answer) +
                "): " + value.error().message);
  }
  // Saturates instead of overflowing for the smallest integer.
  return *value == std::numeric_limits<std::int64_t>::min() ? *value : *value - 1;
}

// Keys and values are pasted in unescaped, in the map's iteration order; with no settings the
// result would be a bare "SET ", which prepareSession avoids by skipping the call.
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
  // Zero or a negative setting means asking the server.
  if (settings.maxAllowedPacket <= 0) {
    std::optional<std::string> answer;
    auto asked = connection.query("SELECT @@max_allowed_packet", [&](Row row) -> Result<void> {
      // Only the first column of the first row is kept; a NULL there, or no row at all, leaves an
      // empty answer.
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
    // The loop runs at least once here, so `last` always holds the result of a real attempt.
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
    // Every name failed on a still-open connection, so the last attempt's error is the one
    // returned.
    if (!last) return last;
  }

  if (!settings.SessionSettings.empty()) {
    if (auto ok = run(connection, sessionSetStatement(settings)); !ok) return ok;
  }
  return {};
}

}  // namespace tabulon
