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

constexpr char kUser[] = "link%user";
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
  createDatabase("sh+op");
  runSql(std::string("DROP USER IF EXISTS '") + kUser + "'@'%', '" + kUser + "'@'localhost';" +
         "CREATE USER '" + kUser + "'@'%' IDENTIFIED BY '" + kPassword + "';" + "CREATE USER '" +
         kUser + "'@'localhost' IDENTIFIED BY '" + kPassword + "';" +
         "GRANT ALL ON `sh+op`.* TO '" + kUser + "'@'%';" + "GRANT ALL ON `sh+op`.* TO '" + kUser +
         "'@'localhost';");
  const std::string login = std::string(kUser) + ":" + kPassword + "@";
  const struct {
    std::string link;
    std::string want;
  } cases[] = {
      {login + "tcp(127.0.0.1:" + std::to_string(sb->port) + ")/sh+op",
       std::string(kUser) + "@%|sh+op|"},
      {login + "unix(" + sb->socket + ")/sh%2Bop?parseTime=true",
       std::string(kUser) + "@localhost|sh+op|"},
      {login + "unix(" + sb->socket + ")/", std::string(kUser) + "@localhost|NULL|"},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionFacts(c.link), c.want) << c.link;
  runSql(std::string("DROP USER '") + kUser + "'@'%', '" + kUser + "'@'localhost';");
}

}  // namespace
}  // namespace tabulon
