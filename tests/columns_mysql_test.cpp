#include "schema/columns.hpp"
#include "schema/table_comments.hpp"
#include "schema/table_description.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "support/sandbox_database.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::sandbox;
using testing::sandboxDatabase;
using testing::testDb;

TEST(GetColumnsTest, ReadsEveryColumnInDefinitionOrder) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("cols_order");
  createDatabase(database, R"(
    CREATE TABLE t (
      z_last BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY COMMENT '主键',
      a_first VARCHAR(20) NULL COMMENT '昵称 é',  -- comments are utf8mb3 on MariaDB: no emoji
      m_mid INT NOT NULL DEFAULT 0,
      e_empty VARCHAR(5) NOT NULL DEFAULT '',
      u_uni CHAR(3) UNIQUE
    );)");
  Database db = sandboxDatabase(database);
  auto cols = getColumns(db, database, "t");
  ASSERT_TRUE(cols) << cols.error().message;
  // Built one by one: GCC 12 at -O3 takes the members of a braced list of
  // ColumnInfo for "maybe uninitialized".
  std::vector<ColumnInfo> want;
  want.push_back({"z_last", "bigint", "NO", "PRI", {"", false}, "主键", "auto_increment"});
  // MariaDB reports the default of a nullable column without one as the text NULL.
  want.push_back({"a_first", "varchar", "YES", "", {"NULL", true}, "昵称 é", ""});
  want.push_back({"m_mid", "int", "NO", "", {"0", true}, "", ""});
  want.push_back({"e_empty", "varchar", "NO", "", {"''", true}, "", ""});
  want.push_back({"u_uni", "char", "YES", "UNI", {"NULL", true}, "", ""});
  EXPECT_EQ(*cols, want);
}

TEST(GetColumnsTest, UnknownTableOrSchemaGivesNoRows) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("cols_none");
  createDatabase(database, "CREATE TABLE t (id INT);");
  Database db = sandboxDatabase(database);
  for (const auto& [schema, table] : {std::pair{database, "missing"}, {"no_such_db", "t"}}) {
    auto cols = getColumns(db, schema, table);
    ASSERT_TRUE(cols) << cols.error().message;
    EXPECT_TRUE(cols->empty()) << schema << "." << table;
  }
}

TEST(GetColumnsTest, ValuesAreBoundNotSpliced) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("cols_bound");
  createDatabase(database, "CREATE TABLE t (id INT);");
  Database db = sandboxDatabase(database);
  // Quoting would turn this into a condition that matches every table.
  auto cols = getColumns(db, database, "x' OR '1'='1");
  ASSERT_TRUE(cols) << cols.error().message;
  EXPECT_TRUE(cols->empty());
}

// The value of `sql`'s first row and column on the handle's own connection.
std::string firstValue(Database& db, std::string_view sql) {
  std::string value;
  auto ran = db.query(sql, [&](Row row) -> Result<void> {
    if (value.empty() && !row.empty() && row.back()) value = *row.back();
    return {};
  });
  EXPECT_TRUE(ran) << sql << ": " << ran.error().message;
  return value;
}

// One connection reads table after table with the statement prepared once;
// a connection killed while idle is found closed before the next read, which
// sets up a new one, with the statement prepared again; unchecked, it fails
// the read it is used for, and the next read sets up a new one.
TEST(GetColumnsKeptTest, OneStatementServesEveryTableAndSurvivesAKilledConnection) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string comment(300, 'c');  // longer than a row buffer holds inline
  const std::string database = testDb("cols_kept");
  createDatabase(database, "CREATE TABLE a (id INT, b VARCHAR(3) COMMENT '" + comment +
                               "'); CREATE TABLE b (x INT); CREATE TABLE c (y INT, z INT);");
  Database db = sandboxDatabase(database);
  const std::vector<std::pair<std::string, std::size_t>> reads = {
      {"a", 2}, {"b", 1}, {"missing", 0}, {"c", 2}, {"a", 2}};
  for (const auto& [table, width] : reads) {
    auto cols = getColumnsKept(db, database, table);
    ASSERT_TRUE(cols) << table << ": " << cols.error().message;
    EXPECT_EQ(cols->size(), width) << table;
    if (table == "a") {
      EXPECT_EQ((*cols)[1].ColumnComment, comment);
    }
    auto plain = getColumns(db, database, table);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(*cols, *plain) << table;
  }
  // One prepare for the kept statement, one for each plain read.
  EXPECT_EQ(firstValue(db, "SHOW SESSION STATUS LIKE 'Com_stmt_prepare'"),
            std::to_string(1 + reads.size()));

  // Killed while idle: the check before the next read finds it closed, and
  // the read runs on a new connection.
  testing::runSql("KILL " + firstValue(db, "SELECT CONNECTION_ID()"));
  for (int i = 0; i < 200 && db.isConnected(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(db.isConnected());
  testing::sandboxWarnings().lines.clear();
  auto replaced = getColumnsKept(db, database, "a");
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->size(), 2u);
  EXPECT_TRUE(testing::sandboxWarnings().lines.empty());

  // Unchecked (checkConnLiveness=false), the killed connection fails the
  // read it is used for.
  Database unchecked = sandboxDatabase(database, false);
  ASSERT_TRUE(getColumnsKept(unchecked, database, "b"));
  testing::runSql("KILL " + firstValue(unchecked, "SELECT CONNECTION_ID()"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(unchecked.isConnected());
  testing::sandboxWarnings().lines.clear();
  auto lost = getColumnsKept(unchecked, database, "a");
  ASSERT_FALSE(lost);
  // A failed write or a failed read, as the library happens to notice it.
  EXPECT_TRUE(lost.error().message == "bad connection" ||
              lost.error().message == "invalid connection")
      << lost.error().message;
  EXPECT_FALSE(unchecked.isConnected());
  testing::sandboxWarnings().lines.clear();
  auto again = getColumnsKept(unchecked, database, "c");
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->size(), 2u);
  EXPECT_TRUE(unchecked.isConnected());
}

TEST(DescribeTableTest, FullDetailAddsTypeAndSpellingAndCommentsComeForThisTableOnly) {
  ASSERT_NE(sandbox(), nullptr);
  // Names the information schema compares without regard to case.
  const std::string database = testDb("cols_full");
  createDatabase(database, R"(
    CREATE TABLE T (a INT UNSIGNED NOT NULL DEFAULT 1, b VARCHAR(9) DEFAULT 'x') COMMENT 'upper';
    CREATE TABLE t (c TINYINT(1)) COMMENT 'lower';
    CREATE TABLE plain (d INT);)");
  Database db = sandboxDatabase(database);
  for (const char* name : {"T", "t"}) {
    auto table = describeTable(db, database, name, ColumnDetail::kFull);
    ASSERT_TRUE(table.has_value()) << table.error().message;
    EXPECT_EQ(table->Defaults, DefaultSpelling::kSqlLiteral);
    EXPECT_EQ(table->Comment, "");
    std::string got;
    for (const ColumnInfo& col : table->Columns) {
      got += " " + col.ColumnName + " " + col.ColumnType + " " + col.ColumnDefault.String + ";";
    }
    EXPECT_EQ(got, std::string(name) == "T" ? " a int(10) unsigned 1; b varchar(9) 'x';"
                                            : " c tinyint(1) NULL;");
  }
  auto classic = describeTable(db, database, "t", ColumnDetail::kClassic);
  ASSERT_TRUE(classic.has_value());
  EXPECT_EQ(classic->Comment, "");
  EXPECT_EQ(classic->Columns.at(0).ColumnType, "");

  // The comments of a whole schema, or of the tables named (in queries of
  // at most 128 names), each under exactly its own name; a table without a
  // comment reads as an empty one.
  std::vector<std::string_view> many(300, "plain");
  many.front() = "t";
  many.back() = "missing";
  const struct {
    std::vector<std::string_view> only;
    TableComments want;
  } cases[] = {
      {{}, {{"T", "upper"}, {"t", "lower"}, {"plain", ""}}},
      {{"t"}, {{"t", "lower"}}},
      {{"T", "nope", "' OR '1'='1"}, {{"T", "upper"}}},
      {many, {{"t", "lower"}, {"plain", ""}}},
  };
  for (const auto& c : cases) {
    auto comments = getTableComments(db, database, c.only);
    ASSERT_TRUE(comments.has_value()) << comments.error().message;
    EXPECT_EQ(*comments, c.want) << c.only.size();
    EXPECT_EQ(commentOf(*comments, "missing"), "");
  }
}

TEST(DescribeTableTest, OnlyMariaDbFromTenTwoSevenQuotesItsDefaults) {
  const struct {
    std::string_view version;
    DefaultSpelling want;
  } cases[] = {
      {"10.11.6-MariaDB-0+deb12u1", DefaultSpelling::kSqlLiteral},
      {"10.2.7-MariaDB", DefaultSpelling::kSqlLiteral},
      {"10.2.6-MariaDB", DefaultSpelling::kValue},
      {"5.5.5-10.1.48-MariaDB", DefaultSpelling::kValue},
      {"11.4.2-MariaDB-log", DefaultSpelling::kSqlLiteral},
      {"8.0.36", DefaultSpelling::kValue},
      {"", DefaultSpelling::kValue},
  };
  for (const auto& c : cases) EXPECT_EQ(defaultSpellingOf(c.version), c.want) << c.version;
}

}  // namespace
}  // namespace tabulon
