// MySQL 8 reports column defaults as values (it's, not 'it''s), a NULL
// default as SQL NULL and CURRENT_TIMESTAMP or an expression with
// DEFAULT_GENERATED in EXTRA. No MySQL 8 server runs here, so a fake one
// answers the idiomatic column query with such rows, and the model must
// come out as from MariaDB's spelling of the same table.
#include <gtest/gtest.h>

#include "model/idiomatic_style.hpp"
#include "model/model_style.hpp"
#include "schema/database.hpp"
#include "schema/table_description.hpp"
#include "support/fake_mysql.hpp"
#include "support/recorded_warnings.hpp"

namespace tabulon {
namespace {

using testing::FakeMysqlServer;
using testing::FakeScript;
using testing::RecordedWarnings;
using Cell = std::optional<std::string>;

// COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, COLUMN_DEFAULT,
// COLUMN_COMMENT, EXTRA, COLUMN_TYPE, VERSION().
std::vector<Cell> row(std::string name, std::string type, std::string nullable, Cell def,
                      std::string extra = "", std::string key = "") {
  // DATA_TYPE is COLUMN_TYPE cut at the first "(" or space, so "varchar(20)" gives "varchar" and
  // "bigint unsigned" gives "bigint"; for "int" neither character is found, find_first_of returns
  // npos and substr keeps the whole string.
  std::string data_type = type.substr(0, type.find_first_of("( "));
  // The cells follow the column order listed above the function, so `key` goes fourth even though
  // it is the last parameter; the comment cell stays empty and every row reports the same version.
  return {name, data_type, nullable, key, def, "", extra, type, "8.0.36"};
}

TEST(Mysql8DefaultsFakeTest, ValuesNullsAndGeneratedDefaultsGiveTheSameModelAsMariaDb) {
  FakeScript script;
  // With kRows the fake server answers the column query with script.rows, one result row per
  // entry, in the order given.
  script.on_query = FakeScript::OnQuery::kRows;
  // The rows spell each kind of default as MySQL 8 would: SQL NULL, a bare value holding an
  // apostrophe, a value that itself starts and ends with quotes, an empty string, plain numbers, a
  // date, a bit literal, and CURRENT_TIMESTAMP and uuid() flagged DEFAULT_GENERATED.
  script.rows = {
      row("id", "bigint unsigned", "NO", std::nullopt, "auto_increment", "PRI"),
      row("note", "varchar(20)", "YES", std::nullopt),
      row("name", "varchar(20)", "NO", "it's"),
      row("quoted", "varchar(20)", "NO", "'q'"),
      row("empty", "varchar(20)", "NO", ""),
      row("status", "tinyint(1)", "NO", "1"),
      row("count", "int", "NO", "0"),
      row("paid_at", "datetime", "YES", std::nullopt),
      row("created_at", "timestamp", "NO", "CURRENT_TIMESTAMP", "DEFAULT_GENERATED"),
      row("updated_at", "datetime(3)", "YES", "CURRENT_TIMESTAMP(3)",
          "DEFAULT_GENERATED on update CURRENT_TIMESTAMP(3)"),
      row("token", "varchar(36)", "NO", "uuid()", "DEFAULT_GENERATED"),
      row("day", "date", "NO", "2000-01-01"),
      row("flags", "bit(3)", "NO", "b'101'"),
  };
  FakeMysqlServer server(script);
  RecordedWarnings warnings;
  LinkSettings settings;
  settings.User = "fakeuser";
  settings.Password = "pw";
  settings.Address = "127.0.0.1:" + std::to_string(server.port());
  // The settings are moved into the Database, so they must be filled in before this line and are
  // not read after it.
  Database db(std::move(settings), warnings);

  auto table = describeTable(db, "shop", "orders", ColumnDetail::kFull);
  ASSERT_TRUE(table.has_value()) << table.error().message;
  // describeTable must find the value spelling from the rows alone, because nothing here tells it
  // which server it is talking to.
  EXPECT_EQ(table->Defaults, DefaultSpelling::kValue);
  // The comment comes with the entry's listing, not with the columns.
  EXPECT_EQ(table->Comment, "");
  // The comment is set by hand so that the second doc-comment line of the expected struct can be
  // checked.
  table->Comment = "Orders of the shop";
  // There is one column per scripted row, in the same order, so index 1 is "note": its SQL NULL
  // default must come out as no default rather than as the text "NULL".
  ASSERT_EQ(table->Columns.size(), script.rows.size());
  EXPECT_FALSE(table->Columns[1].ColumnDefault.Valid);

  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "ShopDb"};
  auto model = findModelStyle(kIdiomaticStyleName)->render("orders", *table, target);
  ASSERT_TRUE(model.has_value()) << model.error().message;
  // In the expected struct, the quotes inside 'q' are doubled and wrapped in parentheses, the date
  // also gets parentheses, and updated_at's generated default becomes a "<-:create" tag plus a
  // trailing comment instead of a default. Only id and flags are not pointers.
  const std::string want =
      "// Orders is a row of table orders.\n"
      "// Orders of the shop\n"
      "type Orders struct {\n"
      "\tID        uint64     `gorm:\"column:id;primaryKey;autoIncrement;not null\" json:\"id\"`\n"
      "\tNote      *string    `gorm:\"column:note\" json:\"note\"`\n"
      "\tName      *string    `gorm:\"column:name;not null;default:it's\" json:\"name\"`\n"
      "\tQuoted    *string    `gorm:\"column:quoted;not null;default:('''q''')\" json:\"quoted\"`\n"
      "\tEmpty     *string    `gorm:\"column:empty;not null;default:''\" json:\"empty\"`\n"
      "\tStatus    *bool      `gorm:\"column:status;not null;default:true\" json:\"status\"`\n"
      "\tCount     *int32     `gorm:\"column:count;not null;default:0\" json:\"count\"`\n"
      "\tPaidAt    *time.Time `gorm:\"column:paid_at\" json:\"paidAt\"`\n"
      "\tCreatedAt *time.Time `gorm:\"column:created_at;not null;default:(CURRENT_TIMESTAMP);"
      "autoCreateTime:false\" json:\"createdAt\"`\n"
      "\tUpdatedAt *time.Time `gorm:\"column:updated_at;<-:create;autoUpdateTime:false\" "
      "json:\"updatedAt\"` // default CURRENT_TIMESTAMP(3) when the field is omitted (`db.Omit`)\n"
      "\tToken     *string    `gorm:\"column:token;not null;default:uuid()\" json:\"token\"`\n"
      "\tDay       *time.Time `gorm:\"column:day;not null;default:('2000-01-01')\" json:\"day\"`\n"
      "\tFlags     []byte     `gorm:\"column:flags;not null;default:b'101'\" json:\"flags\"`\n"
      "}\n";
  // find is used instead of equality because the rendered text may hold more than this struct
  // around it, so only the struct block is pinned.
  EXPECT_NE(model->Text.find(want), std::string::npos) << model->Text;
}

}  // namespace
}  // namespace tabulon
