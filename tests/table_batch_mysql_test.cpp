#include "schema/table_batch.hpp"
#include "schema/table_comments.hpp"

#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "support/sandbox_database.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::sandbox;
using testing::sandboxDatabase;
using testing::testDb;

// Tables whose names differ only in case, a view, values longer than a
// row's inline buffer, NULL and 'NULL' defaults, comments of every kind, a
// table that is gone and a name that would match every table if it were
// spliced: each table of a batch reads exactly as it reads alone, in both
// column queries, whatever the order of the names.
TEST(DescribeTablesTest, EachTableReadsAsItDoesAlone) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("batch_same");
  const std::string long_comment(700, 'c');
  createDatabase(database, R"(
    CREATE TABLE Item (b INT NOT NULL, a VARCHAR(9) DEFAULT 'it''s' COMMENT 'é') COMMENT 'upper';
    CREATE TABLE item (z TEXT, y DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP);
    CREATE TABLE ITEM (k BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, n VARCHAR(4) DEFAULT 'NULL',
                       m INT DEFAULT NULL) COMMENT ')" +
                               long_comment + R"(';
    CREATE TABLE `we'ird "name` (`col``x` DECIMAL(10,2) COMMENT ')" +
                               long_comment + R"(');
    CREATE TABLE `名称_表` (`名` INT);
    CREATE VIEW v AS SELECT b, a FROM Item;)");
  Database db = sandboxDatabase(database);
  const std::vector<std::string_view> names = {"item",          "gone", "ITEM", "名称_表",
                                               "we'ird \"name", "v",    "Item", "' OR '1'='1"};
  // Each table's comment as the whole schema's comments give it.
  auto comments = getTableComments(db, database, {});
  ASSERT_TRUE(comments) << comments.error().message;
  for (const ColumnDetail detail : {ColumnDetail::kClassic, ColumnDetail::kFull}) {
    auto batch = describeTables(db, database, names, detail);
    ASSERT_TRUE(batch) << batch.error().message;
    ASSERT_EQ(batch->size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto alone = describeTable(db, database, names[i], detail);
      ASSERT_TRUE(alone) << alone.error().message;
      const Result<TableDescription>& read = (*batch)[i];
      ASSERT_TRUE(read) << names[i] << ": " << read.error().message;
      EXPECT_EQ(read->Columns, alone->Columns) << names[i];
      EXPECT_EQ(read->Comment, detail == ColumnDetail::kFull ? commentOf(*comments, names[i]) : "")
          << names[i];
      EXPECT_EQ(read->Defaults, alone->Defaults) << names[i];
      const bool exists = names[i] != "gone" && !names[i].starts_with('\'');
      EXPECT_EQ(read->Columns.empty(), !exists) << names[i];
    }
  }
  // The comment of a table comes from its own row of TABLES.
  auto upper = describeTables(db, database, std::vector<std::string_view>{"ITEM", "Item"},
                              ColumnDetail::kFull);
  ASSERT_TRUE(upper);
  EXPECT_EQ((*upper)[0]->Comment, long_comment);
  EXPECT_EQ((*upper)[1]->Comment, "upper");
}

}  // namespace
}  // namespace tabulon
