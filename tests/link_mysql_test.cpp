// Connection strings whose login and database parts are easy to split wrong,
// checked against the sandbox server: the server must see exactly the user,
// password and database that were written.
#include <gtest/gtest.h>

#include <string>

#include "schema/database.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::runSql;
using testing::sandbox;
using testing::testDb;
using testing::testUser;

constexpr char kUser[] = "link%user";  // before the prefix of testUser
// Characters that delimit other parts of a connection string, and a percent
// escape that must stay undecoded.
constexpr char kPassword[] = "p@ss:w/rd(x)?&=%41";

std::string sessionFacts(std::string_view link) {
  testing::RecordedWarnings warnings;
  auto db = openDatabase(link, warnings);
  if (!db) return "open: " + db.error().message;
  std::string facts;
  auto done = db->query("SELECT CURRENT_USER(), DATABASE()", [&facts](Row row) -> Result<void> {
    for (const auto& value : row) facts += std::string(value.value_or("NULL")) + "|";
    return {};
  });
  if (!done) return "query: " + done.error().message;
  return facts;
}

TEST(LinkMysqlTest, ServerSeesUserPasswordAndDatabaseAsWritten) {
  const testing::Sandbox* sb = sandbox();
  ASSERT_NE(sb, nullptr);
  const std::string db = testDb("sh+op");
  // The same name as a link may write it: the prefix (letters, digits and
  // "_") needs no escape.
  const std::string escaped_db = testDb("sh%2Bop");
  const std::string user = testUser(kUser);
  createDatabase(db);
  runSql("DROP USER IF EXISTS '" + user + "'@'%', '" + user + "'@'localhost';" + "CREATE USER '" +
         user + "'@'%' IDENTIFIED BY '" + kPassword + "';" + "CREATE USER '" + user +
         "'@'localhost' IDENTIFIED BY '" + kPassword + "';" + "GRANT ALL ON `" + db + "`.* TO '" +
         user + "'@'%';" + "GRANT ALL ON `" + db + "`.* TO '" + user + "'@'localhost';");
  const std::string login = user + ":" + kPassword + "@";
  const struct {
    std::string link;
    std::string want;
  } cases[] = {
      {login + "tcp(127.0.0.1:" + std::to_string(sb->port) + ")/" + db, user + "@%|" + db + "|"},
      {login + "unix(" + sb->socket + ")/" + escaped_db + "?parseTime=true",
       user + "@localhost|" + db + "|"},
      {login + "unix(" + sb->socket + ")/", user + "@localhost|NULL|"},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionFacts(c.link), c.want) << c.link;
  runSql("DROP USER '" + user + "'@'%', '" + user + "'@'localhost';");
}

}  // namespace
}  // namespace tabulon
