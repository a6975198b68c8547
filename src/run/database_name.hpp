// Which database an entry's columns are read from: its db_name, or the
// database its link opens when db_name is absent or empty.
#ifndef TABULON_RUN_DATABASE_NAME_HPP_
#define TABULON_RUN_DATABASE_NAME_HPP_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "error.hpp"

namespace tabulon {

// The database that `link`, a connection string, opens: the path part of
// the string. Fails with the parser's message for a string that cannot be
// read, and with a message that says what to set when it names none.
[[nodiscard]] Result<std::string> linkDatabaseName(std::string_view link);

// One text per entry of `config` whose db_name is set and differs from the
// database of its link: "db_list[<i>].db_name \"<name>\" differs from the
// database \"<db>\" of its link", the database shown as the link parser
// shows it (a mistyped link can put part of its password there). Entries
// whose link cannot be read or names no database are left out: their
// listing fails and says why.
std::vector<std::string> databaseNameMismatches(const Config& config);

}  // namespace tabulon

#endif  // TABULON_RUN_DATABASE_NAME_HPP_
