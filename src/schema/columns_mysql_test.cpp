#include "schema/columns.hpp"

#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::sandbox;

// Outlives every handle of this file; no test here expects a warning.
testing::RecordedWarnings& warnings() {
  static testing::RecordedWarnings recorded;
  return recorded;
}

Database sandboxDatabase(const std::string& db) {
  LinkSettings s;
  s.User = sandbox()->user;
  s.Password = sandbox()->password;
  s.Network = "unix";
  s.Address = sandbox()->socket;
  s.DatabaseName = db;
  return Database(std::move(s), warnings());
}

TEST(GetColumnsTest, ReadsEveryColumnInDefinitionOrder) {
  ASSERT_NE(sandbox(), nullptr);
  createDatabase("cols_order", R"(
    CREATE TABLE t (
      z_last BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY COMMENT '主键',
      a_first VARCHAR(20) NULL COMMENT '昵称 é',  -- comments are utf8mb3 on MariaDB: no emoji
      m_mid INT NOT NULL DEFAULT 0,
      e_empty VARCHAR(5) NOT NULL DEFAULT '',
      u_uni CHAR(3) UNIQUE
    );)");
  Database db = sandboxDatabase("cols_order");
  auto cols = getColumns(db, "cols_order", "t");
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
  createDatabase("cols_none", "CREATE TABLE t (id INT);");
  Database db = sandboxDatabase("cols_none");
  for (const auto& [schema, table] : {std::pair{"cols_none", "missing"}, {"no_such_db", "t"}}) {
    auto cols = getColumns(db, schema, table);
    ASSERT_TRUE(cols) << cols.error().message;
    EXPECT_TRUE(cols->empty()) << schema << "." << table;
  }
}

TEST(GetColumnsTest, ValuesAreBoundNotSpliced) {
  ASSERT_NE(sandbox(), nullptr);
  createDatabase("cols_bound", "CREATE TABLE t (id INT);");
  Database db = sandboxDatabase("cols_bound");
  // Quoting would turn this into a condition that matches every table.
  auto cols = getColumns(db, "cols_bound", "x' OR '1'='1");
  ASSERT_TRUE(cols) << cols.error().message;
  EXPECT_TRUE(cols->empty());
}

}  // namespace
}  // namespace tabulon
