// The idiomatic style's promise, judged by the real GORM against the test
// server: every row of a table holding each column type (signed and
// unsigned, nullable and not, with and without defaults) at its minimum,
// maximum, zero, empty value and NULL reads through the generated handle,
// and writing it back with Create, or with Save after changing one column,
// leaves every other stored column as it was; Create of an empty struct
// stores the database's defaults and Create of zero values stores them.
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

std::string everyTypeTable() {
  std::string ddl =
      "CREATE TABLE every_type (id bigint unsigned NOT NULL AUTO_INCREMENT PRIMARY KEY";
  for (std::size_t i = 0; i < typeValues().size(); ++i) {
    const std::string& type = typeValues()[i].type;
    ddl += ",\n c" + std::to_string(i) + " " + type + " NOT NULL";
    ddl += ",\n n" + std::to_string(i) + " " + type + " NULL";
  }
  ddl += ",\n note varchar(20) NULL DEFAULT 'first') COMMENT 'Every type';\n";
  // Rows 1-4 hold each type's minimum, maximum, zero and empty value in
  // both columns; row 5 the same zero, and NULL in every nullable column.
  for (std::size_t row = 0; row < 5; ++row) {
    ddl += "INSERT INTO every_type VALUES (" + std::to_string(row + 1);
    for (const TypeValues& t : typeValues()) {
      const std::string& v = t.values[row < 4 ? row : 2];
      ddl += ", " + v + ", " + (row < 4 ? v : "NULL");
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

// Reads, deletes and creates back every row, saves every row with its note
// changed, then creates an empty struct (id 1) and one of zero values (id 2)
// in table defaults. Prints "ok" or the first error.
constexpr char kProgram[] = R"(package main

import (
	"fmt"
	"os"

	"example/app/model"
)

func check(what string, err error) {
	if err != nil {
		fmt.Println(what+":", err)
		os.Exit(1)
	}
}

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
  module.addFile("roundtrip", "main.go", kProgram);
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

  // The empty struct stored the server's defaults: the same row as an
  // INSERT that names no column, the clock's columns aside.
  const std::string columns =
      "i, u, b, nb, s, e, q, f, dd, d, created_at IS NOT NULL, updated_at IS NOT NULL, ex, n, "
      "bl, bt, y, tm, en, j, sz";
  dump("INSERT INTO defaults (id) VALUES (3);");
  EXPECT_EQ(dump("SELECT " + columns + " FROM defaults WHERE id = 1;"),
            dump("SELECT " + columns + " FROM defaults WHERE id = 3;"));
  EXPECT_EQ(dump("SELECT i, u, b, nb, s, e, q, f, ex, HEX(bl), sz FROM defaults WHERE id = 2;"),
            "0\t0\t0\t0\t\t\t\t0\t0\t\t\n");
}

}  // namespace
}  // namespace tabulon::testing
