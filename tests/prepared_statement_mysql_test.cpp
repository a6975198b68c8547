// Prepared statements against the sandbox server: what the server receives,
// and values of every length read back whole.
#include "mysql/prepared_statement.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "schema/columns.hpp"
#include "schema/database.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::sandbox;
using testing::testDb;

LinkSettings sandboxSettings(bool compress) {
  LinkSettings s;
  s.User = sandbox()->user;
  s.Password = sandbox()->password;
  s.Address = "127.0.0.1:" + std::to_string(sandbox()->port);
  s.compress = compress;
  return s;
}

// The statement counters of the handle's own session.
std::map<std::string, std::string> statementCounters(Database& db) {
  std::map<std::string, std::string> counters;
  auto ok = db.query("SHOW SESSION STATUS LIKE 'Com\\_stmt\\_%'", [&](Row row) -> Result<void> {
    counters[std::string(row[0].value_or(""))] = std::string(row[1].value_or(""));
    return {};
  });
  EXPECT_TRUE(ok) << (ok ? "" : ok.error().message);
  return counters;
}

TEST(PreparedStatementTest, TheColumnQueryReachesTheServerAsAPreparedStatementWithBoundValues) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("stmt_counted");
  createDatabase(database, "CREATE TABLE t (id INT, name VARCHAR(5));");
  // Without compression the library sends the prepare and the execute in
  // one flight; with it, one after the other. The server must see the same.
  for (const bool compress : {false, true}) {
    testing::RecordedWarnings warnings;
    Database db(sandboxSettings(compress), warnings);
    auto cols = getColumns(db, database, "t");
    ASSERT_TRUE(cols) << cols.error().message;
    EXPECT_EQ(cols->size(), 2u) << "compress=" << compress;
    // Spliced into the text, this name would match every table.
    auto none = getColumns(db, database, "x' OR '1'='1");
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty()) << "compress=" << compress;

    const auto counters = statementCounters(db);
    EXPECT_EQ(counters.at("Com_stmt_prepare"), "2") << "compress=" << compress;
    EXPECT_EQ(counters.at("Com_stmt_execute"), "2") << "compress=" << compress;
    EXPECT_EQ(counters.at("Com_stmt_send_long_data"), "0") << "compress=" << compress;
  }
}

TEST(PreparedStatementTest, ValuesOfEveryLengthArriveWhole) {
  ASSERT_NE(sandbox(), nullptr);
  constexpr std::size_t kInline = TextRows::kInlineValueBytes;
  // Around the inline buffer's size, far beyond it, multi-byte text split
  // at the boundary, and the empty text beside SQL NULL.
  const std::vector<std::string> texts = {
      std::string(kInline - 1, 'a'),
      std::string(kInline, 'b'),
      std::string(kInline + 1, 'c'),
      std::string(70000, 'd'),
      [] {
        std::string s;
        while (s.size() < kInline + 2) s += "注";
        return s;
      }(),
      "",
  };
  // The second row puts short values where the first had long ones.
  std::vector<std::string_view> params(texts.begin(), texts.end());
  params.push_back(texts[2]);
  params.push_back("short");
  const std::string sql =
      "SELECT ?, ?, ?, ?, ?, ?, NULL UNION ALL SELECT 'x', ?, NULL, ?, 'y', '', 'z'";
  std::vector<std::optional<std::string>> first(texts.begin(), texts.end());
  first.push_back(std::nullopt);
  const std::vector<std::optional<std::string>> second = {"x", texts[2], std::nullopt, "short",
                                                          "y", "",       "z"};
  for (const bool compress : {false, true}) {
    testing::RecordedWarnings warnings;
    Database db(sandboxSettings(compress), warnings);
    std::vector<std::vector<std::optional<std::string>>> rows;
    auto ok = db.queryWithParams(sql, params, [&](Row row) -> Result<void> {
      auto& copy = rows.emplace_back();
      for (const auto& v : row) copy.push_back(v ? std::optional<std::string>(*v) : std::nullopt);
      return {};
    });
    ASSERT_TRUE(ok) << ok.error().message;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first) << "compress=" << compress;
    EXPECT_EQ(rows[1], second) << "compress=" << compress;
  }
}

}  // namespace
}  // namespace tabulon
