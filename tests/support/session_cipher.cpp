/*
 * Connects with the given settings and reads the server's Ssl_cipher session status, returning
 * that value or the query's error.
 */
#include "support/session_cipher.hpp"

#include "schema/database.hpp"
#include "support/recorded_warnings.hpp"

namespace tabulon::testing {

Result<std::string> sessionCipher(const LinkSettings& settings) {
  RecordedWarnings warnings;
  Database db(settings, warnings);
  std::string cipher;
  auto ok = db.query("SHOW SESSION STATUS LIKE 'Ssl_cipher'", [&](Row row) -> Result<void> {
    // Column 1 holds the status value; NULL reads as "", and cipher stays "" if no row arrives.
    cipher = std::string(row[1].value_or(""));
    return {};
  });
  if (!ok) return std::unexpected(ok.error());
  return cipher;
}

}  // namespace tabulon::testing
