// The idiomatic style's promise, judged by the real GORM against the test
// server: every row of a table holding each column type (signed and
// unsigned, nullable and not, with and without defaults) at its minimum,
// maximum, zero, empty value and NULL reads through the generated handle,
// and writing it back with Create (after a delete, with and without
// Select("*")), with Save unchanged, or with Save after changing one column,
// leaves every other stored column as it was: a NULL stays NULL in a
// nullable column with a default. Create of an empty struct stores the
// database's defaults in NOT NULL columns and NULL in nullable ones, and
// Create of zero values stores them.
// The files are gofmt's own and pass go vet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gorm_module.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

// The sandbox database the tests make and read.
std::string schemaName() { return testDb("idiom_rt"); }

// One column type with the values its rows hold: minimum, maximum, zero,
// empty (or a second typical value), as SQL literals.
struct TypeValues {
  std::string type;
  std::vector<std::string> values;
};

const std::vector<TypeValues>& typeValues() {
  static const std::vector<TypeValues> kTypes = {
      {"tinyint", {"-128", "127", "0", "1"}},
      {"tinyint unsigned", {"0", "255", "0", "1"}},
      {"tinyint(1)", {"0", "1", "0", "1"}},
      {"smallint", {"-32768", "32767", "0", "1"}},
      {"smallint unsigned", {"0", "65535", "0", "1"}},
      {"mediumint", {"-8388608", "8388607", "0", "1"}},
      {"mediumint unsigned", {"0", "16777215", "0", "1"}},
      {"int", {"-2147483648", "2147483647", "0", "1"}},
      {"int unsigned", {"0", "4294967295", "0", "1"}},
      {"bigint", {"-9223372036854775808", "9223372036854775807", "0", "1"}},
      {"bigint unsigned", {"0", "18446744073709551615", "0", "9223372036854775808"}},
      {"year", {"1901", "2155", "0", "2000"}},
      {"float", {"-3.40282e38", "3.40282e38", "0", "1.17549e-38"}},
      {"double",
       {"-1.7976931348623157e308", "1.7976931348623157e308", "0", "2.2250738585072014e-308"}},
      {"decimal(20,4)", {"-9999999999999999.9999", "12345678901234.5678", "0", "0.0001"}},
      {"date", {"'1000-01-01'", "'9999-12-31'", "'0000-00-00'", "'2000-02-29'"}},
      {"datetime(6)",
       {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59.999999'", "'0000-00-00 00:00:00'",
        "'2000-01-01 12:00:00.5'"}},
      {"timestamp(6)",
       {"'1970-01-02 00:00:00'", "'2038-01-18 03:14:07.999999'", "'1999-12-31 23:59:59'",
        "'2000-01-01 00:00:00'"}},
      {"time(6)", {"'-838:59:59'", "'838:59:59'", "'00:00:00'", "'-00:00:00.000001'"}},
      {"char(4)", {"''", "'ÿÿÿÿ'", "'0'", "''"}},
      {"varchar(20)", {"''", "'\\'\"\\\\;`\\n\\t'", "'0'", "''"}},
      {"text", {"''", "REPEAT('x', 65535)", "'0'", "''"}},
      {"enum('a','b')", {"'a'", "'b'", "'a'", "'a'"}},
      {"set('a','b')", {"''", "'a,b'", "''", "'a'"}},
      {"json", {"'{}'", "'[1,\"x\",null]'", "'0'", "'\"\"'"}},
      {"binary(4)", {"0x00000000", "0xFFFFFFFF", "0x30000000", "''"}},
      {"varbinary(8)", {"''", "0xFFFFFFFFFFFFFFFF", "0x00", "''"}},
      {"blob", {"''", "0x00FF0A0D", "'0'", "''"}},
      {"bit(64)", {"b'0'", "0xFFFFFFFFFFFFFFFF", "0", "1"}},
      {"geometry",
       {"POINT(0, 0)", "POINT(1.7976931348623157e308, -1.7976931348623157e308)", "POINT(0, 0)",
        "LINESTRING(POINT(0, 0), POINT(1, 1))"}},
  };
  return kTypes;
}

// The non-NULL default of type `i`'s nullable column with a default: the
// clock for date-times, an expression for every third type and for values
// the server only takes as one (function calls), the type's maximum as a
// literal otherwise.
std::string defaultOf(std::size_t i) {
  const TypeValues& t = typeValues()[i];
  if (t.type.starts_with("datetime") || t.type.starts_with("timestamp")) {
    return "CURRENT_TIMESTAMP(6)";
  }
  const std::string& value = t.values[1];
  if (value.find('(') != std::string::npos) return "(" + t.values[3] + ")";
  return i % 3 == 2 ? "(" + value + ")" : value;
}

std::string everyTypeTable() {
  std::string ddl =
      "CREATE TABLE every_type (id bigint unsigned NOT NULL AUTO_INCREMENT PRIMARY KEY";
  for (std::size_t i = 0; i < typeValues().size(); ++i) {
    const std::string& type = typeValues()[i].type;
    ddl += ",\n c" + std::to_string(i) + " " + type + " NOT NULL";
    ddl += ",\n n" + std::to_string(i) + " " + type + " NULL";
    ddl += ",\n d" + std::to_string(i) + " " + type + " NULL DEFAULT " + defaultOf(i);
  }
  ddl += ",\n note varchar(20) NULL DEFAULT 'first') COMMENT 'Every ``type'''' of ```sql```';\n";
  // Rows 1-4 hold each type's minimum, maximum, zero and empty value in
  // both columns without a default; row 5 the same zero, and NULL in every
  // nullable column. Every nullable column with a default holds NULL.
  for (std::size_t row = 0; row < 5; ++row) {
    ddl += "INSERT INTO every_type VALUES (" + std::to_string(row + 1);
    for (const TypeValues& t : typeValues()) {
      const std::string& v = t.values[row < 4 ? row : 2];
      ddl += ", " + v + ", " + (row < 4 ? v : "NULL") + ", NULL";
    }
    ddl += row < 4 ? ", 'first');\n" : ", NULL);\n";
  }
  return ddl;
}

constexpr char kDefaultsTable[] =
    "CREATE TABLE defaults (id int NOT NULL PRIMARY KEY,"
    " i int NOT NULL DEFAULT -7, u bigint unsigned NULL DEFAULT 18446744073709551615,"
    " b tinyint(1) NOT NULL DEFAULT 1, nb tinyint(1) NULL DEFAULT 0,"
    " s varchar(20) NOT NULL DEFAULT 'it''s', e varchar(20) NULL DEFAULT '',"
    " q varchar(20) NOT NULL DEFAULT ' \"x\"\\n', f float NOT NULL DEFAULT 1.5,"
    " dd decimal(10,2) NOT NULL DEFAULT 1.50, d date NOT NULL DEFAULT '2000-01-01',"
    " created_at datetime NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " updated_at timestamp NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"
    " ex int NOT NULL DEFAULT (1 + 2), n varchar(20) NULL DEFAULT NULL,"
    " bl blob NOT NULL DEFAULT 'ab', bt bit(3) NULL DEFAULT b'101', y year NOT NULL DEFAULT 2000,"
    " tm time NOT NULL DEFAULT '-01:00:00', en enum('a','b') NOT NULL DEFAULT 'b',"
    " j json NULL DEFAULT '{}', sz varchar(20) NOT NULL DEFAULT 'x;y');\n";

// The stored rows as the server returns them.
std::string dump(const std::string& select) {
  return runSql("USE " + schemaName() + ";\n" + select);
}

// Reads every row, then writes each back four ways: deleted and created
// back, saved unchanged, deleted and created back with Select("*"), saved
// with its note changed. Then creates an empty struct (id 1) and one of
// zero values (id 2) in table defaults. Prints "ok" or the first error.
constexpr char kProgram[] = R"(package main

import (
	"fmt"

	"example/app/model"
)

func main() {
	var rows []model.EveryType
	check("find", model.NewEveryTypeModel().Order("id").Find(&rows).Error)
	if len(rows) != 5 {
		check("find", fmt.Errorf("%d rows", len(rows)))
	}
	for i := range rows {
		check("delete", model.NewEveryTypeModel().Delete(&rows[i]).Error)
		check("create", model.NewEveryTypeModel().Create(&rows[i]).Error)
	}
	for i := range rows {
		check("save unchanged", model.NewEveryTypeModel().Save(&rows[i]).Error)
	}
	for i := range rows {
		check("delete", model.NewEveryTypeModel().Delete(&rows[i]).Error)
		check("create all", model.NewEveryTypeModel().Select("*").Create(&rows[i]).Error)
	}
	changed := "changed"
	for i := range rows {
		rows[i].Note = &changed
		check("save", model.NewEveryTypeModel().Save(&rows[i]).Error)
	}
	check("create empty", model.NewDefaultsModel().Create(&model.Defaults{ID: 1}).Error)
	zero, empty, no := int32(0), "", false
	var none uint64
	var zeroFloat float32
	check("create zeros", model.NewDefaultsModel().Create(&model.Defaults{
		ID: 2, I: &zero, U: &none, B: &no, Nb: &no, S: &empty, E: &empty, Q: &empty,
		F: &zeroFloat, Ex: &zero, Bl: []byte{}, Sz: &empty,
	}).Error)
	fmt.Println("ok")
}
)";

TEST(IdiomaticRoundTripTest, RowsDefaultsAndZeroValuesSurviveTheRealGorm) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createDatabase(schemaName(), everyTypeTable() + kDefaultsTable);
  const std::string select_all = "SELECT * FROM every_type ORDER BY id;";
  const std::string before = dump(select_all);
  ASSERT_NE(before, "");

  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            R"({"style": "idiomatic", )" +
                singleEntryConfig(s->tcpLink(schemaName()), schemaName()).substr(1));
  const RunResult run = runTabulon(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.err, "");

  const GormModule module(dir.path() + "/app", dir.path(), gormDsn(*s, schemaName()));
  for (const char* table : {"every_type", "defaults"}) {
    module.addFile("model", std::string(table) + ".go",
                   readFile(dir.path() + "/out/model/" + table + ".go"));
  }
  module.addProgram("roundtrip", kProgram);
  const RunResult gofmt = runProgram({"/usr/bin/gofmt", "-l", "model"}, module.root());
  EXPECT_EQ(gofmt.status, 0) << gofmt.err;
  EXPECT_EQ(gofmt.out, "") << "gofmt would change these files";
  const RunResult vet = module.go("vet ./...");
  ASSERT_EQ(vet.status, 0) << vet.out << vet.err;

  const RunResult trip = module.go("run ./roundtrip");
  ASSERT_EQ(trip.out, "ok\n") << trip.err;

  // Only the notes changed.
  std::string want = before;
  for (std::size_t at = want.find("\tfirst\n"); at != std::string::npos;
       at = want.find("\tfirst\n", at)) {
    want.replace(at, 7, "\tchanged\n");
  }
  for (std::size_t at = want.find("\tNULL\n"); at != std::string::npos;
       at = want.find("\tNULL\n", at)) {
    want.replace(at, 6, "\tchanged\n");
  }
  EXPECT_EQ(dump(select_all), want);

  // The empty struct stored the server's defaults in the NOT NULL columns:
  // the same row as an INSERT that names no column, the clock's columns
  // aside; and NULL in every nullable one.
  const std::string columns = "i, b, s, q, f, dd, d, created_at IS NOT NULL, ex, bl, y, tm, en, sz";
  dump("INSERT INTO defaults (id) VALUES (3);");
  EXPECT_EQ(dump("SELECT " + columns + " FROM defaults WHERE id = 1;"),
            dump("SELECT " + columns + " FROM defaults WHERE id = 3;"));
  EXPECT_EQ(dump("SELECT u, nb, e, updated_at, n, bt, j FROM defaults WHERE id = 1;"),
            "NULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\n");
  EXPECT_EQ(dump("SELECT i, u, b, nb, s, e, q, f, ex, HEX(bl), sz FROM defaults WHERE id = 2;"),
            "0\t0\t0\t0\t\t\t\t0\t0\t\t\n");
}

// String defaults that read as SQL once pasted (parentheses with a comment
// after them, a backslash before a quote, a binary value that merely starts
// like x'...'), one GORM refuses to parse ("n/a (none)") and two it reads
// as something else (NULL, "(-)"), all NOT NULL so that the tags carry them.
constexpr char kHostileTable[] =
    "CREATE TABLE accounts (id int NOT NULL PRIMARY KEY,"
    " a varchar(60) NOT NULL DEFAULT '(''x''), pwned_col int) #',"
    " b varchar(60) NOT NULL DEFAULT 'x\\\\'', pwned_col2 int) #',"
    " c varbinary(60) NOT NULL DEFAULT 'x''), pwned_col3 int) #''',"
    " g varchar(60) NOT NULL DEFAULT 'y''), DROP COLUMN secret #',"
    " d varchar(20) NOT NULL DEFAULT 'n/a (none)',"
    " e varchar(20) NOT NULL DEFAULT 'NULL',"
    " f varchar(20) NOT NULL DEFAULT '(-)',"
    " secret varchar(20) NULL);\n"
    "INSERT INTO accounts VALUES (1, 'a', 'b', 'c', 'g', 'd', 'e', 'f', 'kept');\n";

// Migrates the model into the database the module opens, then creates an
// empty row (id 2). Prints "ok" or the first error.
constexpr char kMigrateProgram[] = R"(package main

import (
	"fmt"

	"example/app/model"
)

func main() {
	check("migrate", model.NewAccountsModel().AutoMigrate(&model.Accounts{}))
	check("create empty", model.NewAccountsModel().Create(&model.Accounts{ID: 2}).Error)
	fmt.Println("ok")
}
)";

TEST(IdiomaticRoundTripTest, AutoMigrateOfHostileDefaultsRunsNoDatabaseText) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string source = testDb("idiom_hostile");
  const std::string target = testDb("idiom_victim");
  createDatabase(source, kHostileTable);
  createDatabase(target, kHostileTable);
  const auto query = [&](const std::string& sql) { return runSql("USE " + target + ";\n" + sql); };
  const std::string columns_query =
      "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + target +
      "' AND TABLE_NAME = 'accounts' ORDER BY ORDINAL_POSITION;";
  const std::string columns = query(columns_query);
  const std::string row = query("SELECT * FROM accounts WHERE id = 1;");

  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            R"({"style": "idiomatic", )" + singleEntryConfig(s->tcpLink(source), source).substr(1));
  const RunResult run = runTabulon(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const GormModule module(dir.path() + "/app", dir.path(), gormDsn(*s, target));
  module.addFile("model", "accounts.go", readFile(dir.path() + "/out/model/accounts.go"));
  module.addProgram("migrate", kMigrateProgram);
  const RunResult migrate = module.go("run ./migrate");
  EXPECT_EQ(migrate.out, "ok\n") << migrate.err;

  EXPECT_EQ(query(columns_query), columns) << "AutoMigrate added or dropped columns";
  EXPECT_EQ(query("SELECT * FROM accounts WHERE id = 1;"), row);
  // The empty struct stored every default as the server holds it.
  EXPECT_EQ(query("SELECT a, b, HEX(c), g, d, e, f, secret FROM accounts WHERE id = 2;"),
            "('x'), pwned_col int) #\tx\\\\', pwned_col2 int) #\t"
            "7827292C2070776E65645F636F6C3320696E7429202327\t"
            "y'), DROP COLUMN secret #\tn/a (none)\tNULL\t(-)\tNULL\n");
}

// Generated columns, VIRTUAL and STORED, which the server refuses to be
// written, and a column the server sets on every change.
constexpr char kServerWrittenTable[] =
    "CREATE TABLE gen (id int NOT NULL PRIMARY KEY, a int NOT NULL,"
    " b int AS (a * 2) VIRTUAL, c int AS (a + 1) STORED,"
    " touched timestamp(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6)"
    " ON UPDATE CURRENT_TIMESTAMP(6));\n"
    "INSERT INTO gen (id, a, touched) VALUES (1, 1, '2001-01-01'), (2, 1, '2001-01-01'),"
    " (3, 1, '2001-01-01'), (4, 1, '2001-01-01');\n";

// Row 1 is saved unchanged, row 2 saved with a changed, row 3 updated with
// a changed, row 4 updated with nothing changed; row 10 is created with
// its clock column set, row 11 without. Prints "ok" or the first error.
constexpr char kServerWrittenProgram[] = R"(package main

import (
	"fmt"
	"time"

	"example/app/model"
)

func row(id int) model.Gen {
	var r model.Gen
	check("first", model.NewGenModel().Where("id = ?", id).First(&r).Error)
	return r
}

func main() {
	r := row(1)
	check("save unchanged", model.NewGenModel().Save(&r).Error)
	r = row(2)
	r.A = 5
	check("save", model.NewGenModel().Save(&r).Error)
	r = row(3)
	check("updates", model.NewGenModel().Model(&r).Updates(model.Gen{A: 7}).Error)
	r = row(4)
	check("updates unchanged", model.NewGenModel().Model(&r).Updates(model.Gen{A: 1}).Error)
	set := time.Date(2002, 2, 2, 0, 0, 0, 0, time.UTC)
	check("create set", model.NewGenModel().Create(&model.Gen{ID: 10, A: 3, Touched: &set}).Error)
	check("create", model.NewGenModel().Create(&model.Gen{ID: 11, A: 4}).Error)
	fmt.Println("ok")
}
)";

// The classic model writes a row of the table with generated columns.
constexpr char kClassicServerWrittenProgram[] = R"(package main

import (
	"fmt"

	"example/app/model"
)

func main() {
	var r model.Gen
	check("first", model.NewGenModel().Where("id = ?", 1).First(&r).Error)
	r.A = 5
	check("save", model.NewGenModel().Save(&r).Error)
	check("create", model.NewGenModel().Create(&model.Gen{Id: 10, A: 3}).Error)
	fmt.Println("ok")
}
)";

TEST(IdiomaticRoundTripTest, GormNeverWritesWhatTheServerWrites) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic style" : "idiomatic style");
    const std::string db = testDb(classic ? "gen_classic" : "gen_idiom");
    createDatabase(db, kServerWrittenTable);
    TempDir dir;
    const std::string style = classic ? "" : R"("style": "idiomatic", )";
    writeFile(dir.path() + "/tabulon.json",
              "{" + style + singleEntryConfig(s->tcpLink(db), db).substr(1));
    const RunResult run = runTabulon(dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const GormModule module(dir.path() + "/app", dir.path(), gormDsn(*s, db));
    module.addFile("model", "gen.go", readFile(dir.path() + "/out/model/gen.go"));
    module.addProgram("writes", classic ? kClassicServerWrittenProgram : kServerWrittenProgram);
    const RunResult writes = module.go("run ./writes");
    ASSERT_EQ(writes.out, "ok\n") << writes.err;

    const std::string rows = runSql("USE " + db +
                                    ";\nSELECT id, a, b, c, touched > '2001-01-01',"
                                    " touched = '2002-02-02' FROM gen ORDER BY id;");
    if (classic) {
      EXPECT_EQ(rows,
                "1\t5\t10\t6\t0\t0\n2\t1\t2\t2\t0\t0\n3\t1\t2\t2\t0\t0\n"
                "4\t1\t2\t2\t0\t0\n10\t3\t6\t4\t1\t0\n");
    } else {
      // The clock column moved only where a change was written, and Create
      // stored the value it was given or let the default apply.
      EXPECT_EQ(rows,
                "1\t1\t2\t2\t0\t0\n2\t5\t10\t6\t1\t0\n3\t7\t14\t8\t1\t0\n"
                "4\t1\t2\t2\t0\t0\n10\t3\t6\t4\t1\t1\n11\t4\t8\t5\t1\t0\n");
    }
  }
}

// A team's own shape: decimal.Decimal (a real third-party type) and
// json.RawMessage in place of the style's types, gorm.DeletedAt for soft
// delete, singular struct names, renamed fields, snake-case json tags, an
// excluded column and an excluded table, and no handle functions.
constexpr char kTeamTables[] =
    "CREATE TABLE order_statuses (id int NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " usr_id int NOT NULL, price decimal(20,4) NOT NULL, tip decimal(10,2) NULL,"
    " meta json NULL, note varchar(20) NOT NULL DEFAULT 'n/a', changed_at datetime(6) NULL);\n"
    "INSERT INTO order_statuses VALUES"
    " (1, 7, -9999999999999999.9999, NULL, NULL, 'n/a', NULL),"
    " (2, 0, 0.0001, 12.50, '{\"a\": [1, \"x\"]}', 'n/a', '2001-02-03 04:05:06.789'),"
    " (3, -1, 0, 0, '\"\"', 'n/a', '1000-01-01 00:00:00');\n"
    "CREATE TABLE people (id bigint NOT NULL PRIMARY KEY, full_name varchar(40) NOT NULL,"
    " deleted_at datetime(3) NULL);\n"
    "INSERT INTO people VALUES (1, 'Ann', NULL), (2, 'Bo', '2020-01-01 00:00:00.123'),"
    " (3, '', NULL);\n"
    "CREATE TABLE audit_log (id int NOT NULL PRIMARY KEY, what text NOT NULL);\n";

constexpr char kTeamConfig[] = R"({
  "output_dir": "out", "style": "idiomatic", "handles": false, "json_tags": "snake",
  "struct_names": "singular",
  "types": {
    "decimal": {"go": "decimal.Decimal", "import": "github.com/shopspring/decimal",
                "nullable": "decimal.NullDecimal"},
    "order_statuses.meta": {"go": "json.RawMessage", "import": "encoding/json"},
    "people.deleted_at": {"go": "gorm.DeletedAt", "import": "gorm.io/gorm"}
  },
  "rename": {"order_statuses.usr_id": "OwnerID"},
  "exclude": ["audit_*", "order_statuses.note"],
  "db_list": [{"pkg": "model", "link": "LINK", "db_name": "DB"}]
})";

// Reads every row (soft-deleted ones too), deletes it for good and creates
// it back, saves it unchanged; then soft-deletes person 1, which Find no
// longer returns. Prints "ok" or the first error.
constexpr char kTeamProgram[] = R"(package main

import (
	"fmt"

	"example/app/core/svc"
	"example/app/model"
)

func main() {
	db := svc.NewDb("app")
	var statuses []model.OrderStatus
	check("find statuses", db.Order("id").Find(&statuses).Error)
	if len(statuses) != 3 || statuses[0].OwnerID != 7 || !statuses[1].Tip.Valid {
		check("find statuses", fmt.Errorf("read %+v", statuses))
	}
	for i := range statuses {
		check("delete status", db.Delete(&statuses[i]).Error)
		check("create status", db.Create(&statuses[i]).Error)
		check("save status", db.Save(&statuses[i]).Error)
	}
	var people []model.Person
	check("find people", db.Unscoped().Order("id").Find(&people).Error)
	if len(people) != 3 || !people[1].DeletedAt.Valid {
		check("find people", fmt.Errorf("read %+v", people))
	}
	for i := range people {
		check("delete person", db.Unscoped().Delete(&people[i]).Error)
		check("create person", db.Create(&people[i]).Error)
		check("save person", db.Unscoped().Save(&people[i]).Error)
	}
	check("soft delete", db.Delete(&model.Person{ID: 1}).Error)
	var visible []model.Person
	check("find visible", db.Order("id").Find(&visible).Error)
	if len(visible) != 1 || visible[0].ID != 3 {
		check("find visible", fmt.Errorf("found %+v", visible))
	}
	fmt.Println("ok")
}
)";

TEST(IdiomaticRoundTripTest, ATeamShapedModelKeepsEveryStoredValue) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(hasDecimalPackage())
      << "golang-github-shopspring-decimal-dev is not installed (scripts/setup.sh installs it)";
  const std::string db = testDb("team_rt");
  createDatabase(db, kTeamTables);
  const auto query = [&](const std::string& sql) { return runSql("USE " + db + ";\n" + sql); };
  const std::string statuses_query = "SELECT * FROM order_statuses ORDER BY id;";
  const std::string people_query = "SELECT * FROM people ORDER BY id;";
  const std::string statuses = query(statuses_query);
  const std::string people = query(people_query);

  TempDir dir;
  std::string config = kTeamConfig;
  config.replace(config.find("LINK"), 4, s->tcpLink(db));
  config.replace(config.find("DB\""), 2, db);
  writeFile(dir.path() + "/tabulon.json", config);
  const RunResult run = runTabulon(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, generatedLines(db, {"order_statuses", "people"}));
  EXPECT_FALSE(pathExists(dir.path() + "/out/model/audit_log.go"));

  const GormModule module(dir.path() + "/app", dir.path(), gormDsn(*s, db));
  for (const char* table : {"order_statuses", "people"}) {
    const std::string file = readFile(dir.path() + "/out/model/" + table + ".go");
    EXPECT_EQ(file.find("func New"), std::string::npos) << file;
    module.addFile("model", std::string(table) + ".go", file);
  }
  const std::string statuses_file = readFile(dir.path() + "/out/model/order_statuses.go");
  for (const char* wanted :
       {"type OrderStatus struct", "OwnerID ", "json:\"usr_id\"", "decimal.Decimal",
        "decimal.NullDecimal", "*json.RawMessage", "json:\"changed_at\""}) {
    EXPECT_NE(statuses_file.find(wanted), std::string::npos) << wanted << "\n" << statuses_file;
  }
  EXPECT_EQ(statuses_file.find("note"), std::string::npos) << statuses_file;
  module.addProgram("roundtrip", kTeamProgram);
  const RunResult gofmt = runProgram({"/usr/bin/gofmt", "-l", "model"}, module.root());
  EXPECT_EQ(gofmt.status, 0) << gofmt.err;
  EXPECT_EQ(gofmt.out, "") << "gofmt would change these files";
  const RunResult vet = module.go("vet ./...");
  ASSERT_EQ(vet.status, 0) << vet.out << vet.err;

  const RunResult trip = module.go("run ./roundtrip");
  ASSERT_EQ(trip.out, "ok\n") << trip.err;
  EXPECT_EQ(query(statuses_query), statuses);
  // Person 1 is soft-deleted, everything else as it was.
  EXPECT_EQ(query("SELECT id, full_name, deleted_at FROM people WHERE id <> 1 ORDER BY id;"),
            people.substr(people.find('\n') + 1));
  EXPECT_EQ(query("SELECT full_name, deleted_at IS NOT NULL FROM people WHERE id = 1;"),
            "Ann\t1\n");
}

}  // namespace
}  // namespace tabulon::testing
