#include "schema/schema_keys.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"
#include "support/sandbox_database.hpp"

namespace tabulon {
namespace {

using testing::createDatabase;
using testing::sandbox;
using testing::sandboxDatabase;
using testing::testDb;

std::string keyText(const ForeignKey& k) {
  std::string out = k.Table + "." + k.Name + " (";
  for (const std::string& c : k.Columns) out += c + " ";
  out += ") -> " + k.ReferencedSchema + "." + k.ReferencedTable + " (";
  for (const std::string& c : k.ReferencedColumns) out += c + " ";
  return out + ") " + k.DeleteRule + "/" + k.UpdateRule;
}

// A composite key declared in another order than its columns, a unique key
// made by CREATE UNIQUE INDEX, a key into another schema, rules, and a
// schema name that would match every schema if it were spliced: the keys
// come in key order, each of this schema only, with their rules.
TEST(SchemaKeysTest, KeysComeInKeyOrderWithTheirRulesFromTheirSchemaOnly) {
  ASSERT_NE(sandbox(), nullptr);
  const std::string database = testDb("keys_order");
  const std::string other = testDb("keys_other");
  createDatabase(database,
                 "CREATE TABLE parent (x int NOT NULL, y int NOT NULL, PRIMARY KEY (y, x));\n"
                 "CREATE TABLE child (id int PRIMARY KEY, a int, b int, c int,"
                 " CONSTRAINT fk_child FOREIGN KEY (b, a) REFERENCES parent (y, x)"
                 " ON DELETE CASCADE ON UPDATE SET NULL);\n"
                 "CREATE UNIQUE INDEX uq_child ON child (c, b);\n");
  createDatabase(other,
                 "CREATE TABLE far (id int PRIMARY KEY, p int,"
                 " CONSTRAINT fk_far FOREIGN KEY (p) REFERENCES far (id));\n");
  testing::runSql("USE " + testing::sqlName(database) +
                  ";\nALTER TABLE child ADD CONSTRAINT fk_other FOREIGN KEY (c) REFERENCES " +
                  testing::sqlName(other) + ".far (id);\n");
  Database db = sandboxDatabase(database);
  auto keys = readSchemaKeys(db, database);
  ASSERT_TRUE(keys) << keys.error().message;
  ASSERT_EQ(keys->ForeignKeys.size(), 2u);
  EXPECT_EQ(keyText(keys->ForeignKeys[0]),
            "child.fk_child (b a ) -> " + database + ".parent (y x ) CASCADE/SET NULL");
  EXPECT_EQ(keyText(keys->ForeignKeys[1]),
            "child.fk_other (c ) -> " + other + ".far (id ) RESTRICT/RESTRICT");
  ASSERT_EQ(keys->UniqueKeys.size(), 3u);
  EXPECT_EQ(keys->UniqueKeys[0].Name, "PRIMARY");
  EXPECT_EQ(keys->UniqueKeys[1].Table + "." + keys->UniqueKeys[1].Name, "child.uq_child");
  EXPECT_EQ(keys->UniqueKeys[1].Columns, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(keys->UniqueKeys[2].Columns, (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(keys->ColumnCounts,
            (std::map<std::string, std::size_t, std::less<>>{{"child", 4}, {"parent", 2}}));

  auto none = readSchemaKeys(db, "' OR '1'='1");
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->ForeignKeys.empty() && none->UniqueKeys.empty() && none->ColumnCounts.empty());
}

}  // namespace
}  // namespace tabulon
