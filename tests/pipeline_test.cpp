// End-to-end runs that generate model files: paths, contents, per-table
// failures and database text that must not become code or paths.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;

// These are the exact bytes expected for OrderItems. A column without a comment still ends its
// line with a space after the tag. The two-line comment on created_at puts its first line after
// the tag and the second on a "//" line of its own.
constexpr char kOrderItemsFile[] =
    "package model\n"
    "\n"
    "import (\n"
    "\t\"example/app/core\"\n"
    "\t\"example/app/core/svc\"\n"
    "\t\"gorm.io/gorm\"\n"
    "\t\"time\"\n"
    ")\n"
    "\n"
    "// Orderitems OrderItems表的Model\n"
    "type Orderitems struct {\n"
    "\tId int64 `gorm:\"column:id;primary_key;AUTO_INCREMENT;NOT NULL\" json:\"id\"` \n"
    "\tNickName string `gorm:\"column:nick_name;NOT NULL\" json:\"nickName\"` // 昵称\n"
    "\tStatus int `gorm:\"column:status;NOT NULL;default:0\" json:\"status\"` \n"
    "\tCreatedAt time.Time `gorm:\"column:created_at;NOT NULL;default:current_timestamp()\" "
    "json:\"createdAt\"` // 创建\n"
    "\t// 时间\n"
    "}\n"
    "\n"
    "// 配置信息\n"
    "type OrderitemsConfig struct {\n"
    "\tDb    string\n"
    "\tTable string\n"
    "}\n"
    "\n"
    "// 获取配置\n"
    "func GetOrderitemsConfig() OrderitemsConfig {\n"
    "\treturn OrderitemsConfig{\n"
    "\t\tDb:    core.AppDb,\n"
    "\t\tTable: \"OrderItems\",\n"
    "\t}\n"
    "}\n"
    "\n"
    "// 创建新的Model实例\n"
    "func NewOrderitemsModel() *gorm.DB {\n"
    "\treturn svc.NewDb(GetOrderitemsConfig().Db).Table(GetOrderitemsConfig().Table)\n"
    "}\n";

TEST(PipelineTest, WritesOneFilePerTableNamedInSnakeCase) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_files");
  // Inside the raw string, "\n" reaches the server as a backslash and an n, which MySQL reads as a
  // newline in the comment. The view and the table it reads from each get a file of their own.
  createDatabase(db, R"(
    CREATE TABLE OrderItems (
      id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
      nick_name VARCHAR(20) NOT NULL COMMENT '昵称',
      status INT NOT NULL DEFAULT 0,
      created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP COMMENT '创建\n时间'
    );
    CREATE TABLE no_columns_view_source (x INT);
    CREATE VIEW order_view AS SELECT x FROM no_columns_view_source;)");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  const RunResult first = runTabulon(dir.path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, generatedLines(db, {"OrderItems", "no_columns_view_source", "order_view"}));
  // The file name is the table name in snake case, so OrderItems is written to order_items.go.
  const std::string path = dir.path() + "/out/model/order_items.go";
  EXPECT_EQ(readFile(path), kOrderItemsFile);
  EXPECT_TRUE(pathExists(dir.path() + "/out/model/no_columns_view_source.go"));
  EXPECT_TRUE(pathExists(dir.path() + "/out/model/order_view.go"));

  // A second run over the same schema replaces the files with the same bytes.
  writeFile(path, "stale content that is longer than nothing");
  const RunResult second = runTabulon(dir.path());
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(readFile(path), kOrderItemsFile);
}

TEST(PipelineTest, TablesWithTheSameSnakeCaseNameShareAPathAndTheLaterWins) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_same");
  // Both UserInfo and user_info map to user_info.go and to the struct name UserInfo, so column b
  // shows that the later table's file is the one left on disk.
  createDatabase(db, "CREATE TABLE UserInfo (a INT); CREATE TABLE user_info (b INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->unixLink(db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, generatedLines(db, {"UserInfo", "user_info"}));
  EXPECT_THAT(readFile(dir.path() + "/out/model/user_info.go"), HasSubstr("type UserInfo struct"));
  EXPECT_THAT(readFile(dir.path() + "/out/model/user_info.go"), HasSubstr("column:b"));
}

TEST(PipelineTest, EachFailedTableIsLoggedAndTheRunGoesOn) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_fail");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  // A regular file named blocker sits where output_dir points, so creating blocker/model fails
  // once for each table. The run still exits with 0 and prints nothing to stdout.
  writeFile(dir.path() + "/blocker", "a regular file where the output directory should be");
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db, "blocker"));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table a: mkdir blocker/model: not a directory\n"
            "Failed to generate model for table b: mkdir blocker/model: not a directory\n");
}

TEST(PipelineTest, DatabaseTextNeverBecomesCodeOrAPath) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_hostile");
  // Each name or value is built to break something: a table name that walks up the tree, a double
  // quote, a space in a column name, a backtick that would end the Go tag literal, and a comment
  // that tries to close the struct and add a function.
  createDatabase(db, R"(
    CREATE TABLE `../../x` (id INT);
    CREATE TABLE `evil"name` (id INT);
    CREATE TABLE bad_column (`a b` INT);
    CREATE TABLE bad_default (c VARCHAR(9) NOT NULL DEFAULT 'a`b');
    CREATE TABLE ok_comment (c INT COMMENT 'line\n}\nfunc init() { panic(1) }\n//');)");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  // A column "a b" is field AB with the JSON name "ab"; the table names stay refused.
  EXPECT_EQ(r.out, generatedLines(db, {"bad_column", "ok_comment"}));
  // Only the three refused tables are logged, each with its own reason, and the others are still
  // generated.
  EXPECT_EQ(
      stripTimestamps(r.err),
      "Failed to generate model for table ../../x: table \"../../x\" cannot be named in GORM's "
      "Table(), which reads a \".\" as a schema separator\n"
      "Failed to generate model for table bad_default: column \"c\" has a default \"'a`b'\" that "
      "cannot be written into a struct tag\n"
      "Failed to generate model for table evil\"name: table \"evil\\\"name\" cannot be written "
      "into a Go string literal as it is\n");
  // The column name with a space stays exactly as it is inside the tag; only the Go field name
  // drops the space.
  EXPECT_THAT(readFile(dir.path() + "/out/model/bad_column.go"),
              HasSubstr("\tAB int `gorm:\"column:a b;default:NULL\" json:\"ab\"` \n"));
  // These are the places the "../../x" table name could reach if it were joined onto out/model or
  // out, and neither file may exist.
  EXPECT_FALSE(pathExists(dir.path() + "/x.go"));
  EXPECT_FALSE(pathExists(dir.path() + "/out/x.go"));
  // Every line of the comment becomes a "//" line of its own, so the injected "}" and func stay
  // inside comments.
  EXPECT_THAT(readFile(dir.path() + "/out/model/ok_comment.go"),
              HasSubstr("` // line\n\t// }\n\t// func init() { panic(1) }\n\t// //\n}\n"));
}

// Names Go would not export, a default that holds GORM's separator and
// comments with what Go cannot read: the file keeps every column mapped and
// readable; two columns that give one field fail their table.
TEST(PipelineTest, HostileNamesDefaultsAndCommentsStayMappedAndReadable) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_names");
  // The table has a non-ASCII name, a comment escape that MySQL turns into a NUL byte, a column
  // starting with a digit, a "+build" comment, a column named "_" whose default holds ";", and two
  // columns in twice that reduce to the same field name.
  createDatabase(db,
                 "CREATE TABLE `名称_表` (`名称_id` INT COMMENT 'a\\0b', "
                 "`2fa` INT NOT NULL COMMENT '\xEF\xBB\xBF"
                 "x', "
                 "`\u01C6a_b` INT NOT NULL COMMENT '+build linux', "
                 "`_` VARCHAR(40) NOT NULL DEFAULT '0;primaryKey;x');"
                 "CREATE TABLE twice (user_id INT, user__id INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->tcpLink(db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  // Only the first table is generated; twice fails because user_id and user__id both give UserId.
  EXPECT_EQ(r.out, "Generated model for db,table: " + db + ",名称_表\n");
  EXPECT_EQ(stripTimestamps(r.err),
            "Failed to generate model for table twice: columns \"user_id\" and \"user__id\" both "
            "give the field name \"UserId\"\n");
  const std::string file = readFile(dir.path() + "/out/model/名称_表.go");
  // Names Go would not export get an "X" prefix. The NUL, the leading bytes of the 2fa comment and
  // the "+" of "+build" become U+FFFD, so no comment line starts a build constraint. The ";" in
  // the default is escaped so GORM does not split its tag there.
  EXPECT_THAT(file,
              HasSubstr("type X名称表 struct {\n"
                        "\tX名称Id int `gorm:\"column:名称_id;default:NULL\" json:\"名称Id\"` "
                        "// a\uFFFDb\n"
                        "\tX2fa int `gorm:\"column:2fa;NOT NULL\" json:\"2fa\"` // \uFFFDx\n"
                        "\tX\u01C5aB int `gorm:\"column:\u01C6a_b;NOT NULL\" json:\"\u01C6aB\"` "
                        "// \uFFFDbuild linux\n"
                        "\tX string `gorm:\"column:_;NOT NULL;default:'0\\\\;primaryKey\\\\;x'\" "
                        "json:\"\"` \n"
                        "}\n"));
  EXPECT_THAT(file, HasSubstr("func NewX名称表Model() *gorm.DB {\n"));
  // A table that fails writes no file at all.
  EXPECT_FALSE(pathExists(dir.path() + "/out/model/twice.go"));
}

// The Go type of each column as the server reports its declared type.
TEST(PipelineTest, DeclaredColumnTypesGetTheGoTypeOfTheirValues) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const struct {
    const char* declaration;
    const char* go_type;
  } cases[] = {
      {"c_bool BOOL", "int"},
      {"c_integer INTEGER", "int"},
      {"c_tiny TINYINT(1) UNSIGNED", "int"},
      {"c_small SMALLINT", "int"},
      {"c_medium MEDIUMINT", "int"},
      {"c_int_unsigned INT UNSIGNED", "int"},
      {"c_year YEAR", "int"},
      {"c_big BIGINT", "int64"},
      {"c_serial SERIAL", "int64"},
      {"c_float FLOAT", "float64"},
      {"c_real REAL", "float64"},
      {"c_double DOUBLE PRECISION", "float64"},
      {"c_numeric NUMERIC(10,2)", "float64"},
      {"c_date DATE", "time.Time"},
      {"c_datetime DATETIME(6)", "time.Time"},
      {"c_timestamp TIMESTAMP NULL", "time.Time"},
      {"c_time TIME", "time.Time"},
      {"c_binary BINARY(4)", "[]byte"},
      {"c_varbinary VARBINARY(9)", "[]byte"},
      {"c_blob BLOB", "[]byte"},
      {"c_tinyblob TINYBLOB", "[]byte"},
      {"c_long_varbinary LONG VARBINARY", "[]byte"},
      {"c_longblob LONGBLOB", "[]byte"},
      {"c_bit BIT(3)", "[]byte"},
      {"c_char CHAR(2)", "string"},
      {"c_varchar CHARACTER VARYING(5)", "string"},
      {"c_text TEXT", "string"},
      {"c_longtext LONGTEXT", "string"},
      {"c_json JSON", "string"},
      {"c_enum ENUM('a','b')", "string"},
      {"c_set SET('a','b')", "string"},
      {"c_point POINT", "string"},
      {"c_uuid UUID", "string"},
  };
  std::string ddl = "CREATE TABLE types (";
  // &c == cases is true only for the first element, so every declaration but the first gets a ", "
  // in front of it.
  for (const auto& c : cases) ddl += std::string(&c == cases ? "" : ", ") + c.declaration;
  const std::string db = testDb("pipe_types");
  createDatabase(db, ddl + ");");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->unixLink(db), db));
  const RunResult r = runTabulon(dir.path());
  // This is an ASSERT because every later check reads types.go; r.err is shown to explain a
  // failure.
  ASSERT_EQ(r.out, "Generated model for db,table: " + db + ",types\n") << r.err;
  const std::string file = readFile(dir.path() + "/out/model/types.go");
  for (const auto& c : cases) {
    // The column name is the declaration up to its first space; every case has a space, so find
    // never returns npos here.
    const std::string column(c.declaration, std::string_view(c.declaration).find(' '));
    std::string want = "\t";
    // c_xyz_abc gives the field CXyzAbc.
    bool upper = true;
    for (const char ch : column) {
      if (ch == '_') {
        upper = true;
        continue;
      }
      // Upper-casing by arithmetic works only because these column names hold nothing but
      // lowercase ASCII letters and "_"; for example, c_int_unsigned gives CIntUnsigned.
      want += upper ? static_cast<char>(ch - 'a' + 'A') : ch;
      upper = false;
    }
    // The match stops at the column name, so the other options in the tag do not affect the check.
    want += std::string(" ") + c.go_type + " `gorm:\"column:" + column;
    EXPECT_THAT(file, HasSubstr(want)) << c.declaration;
  }
  // The date and time columns map to time.Time, so the file must import "time".
  EXPECT_THAT(file, HasSubstr("\t\"time\"\n"));
}

std::string configWith(const std::string& output_dir, const std::string& module,
                       const std::string& entries) {
  return R"({"output_dir": ")" + output_dir + R"(", "module_name": ")" + module +
         R"(", "db_list": [)" + entries + "]}";
}

std::string entryWith(const std::string& db, const std::string& pkg, const std::string& constant) {
  const Sandbox* s = sandbox();
  // sandbox() is used here without a null check; each caller asserts it before building an entry.
  return R"({"pkg": ")" + pkg + R"(", "const": ")" + constant + R"(", "db_name": ")" + db +
         R"(", "link": ")" + s->tcpLink(db) + R"("})";
}

TEST(PipelineTest, EntryValuesThatWouldBreakTheCodeOrThePathFailEachTableAndWriteNothing) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_entry");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  // In the first case both entries name the same database, so each bad value, pkg first and then
  // const, fails tables a and b in turn.
  const struct {
    std::string config;
    std::string want_err;
  } cases[] = {
      {configWith("out", "example/app",
                  entryWith(db, "func", "AppDb") + "," + entryWith(db, "model", "appDb")),
       "Failed to generate model for table a: pkg \"func\" is not a Go package name\n"
       "Failed to generate model for table b: pkg \"func\" is not a Go package name\n"
       "Failed to generate model for table a: const \"appDb\" is not an exported Go identifier\n"
       "Failed to generate model for table b: const \"appDb\" is not an exported Go identifier\n"},
      {configWith("out", "example app", entryWith(db, "model", "AppDb")),
       "Failed to generate model for table a: module_name \"example app\" is not a Go import path\n"
       "Failed to generate model for table b: module_name \"example app\" is not a Go import "
       "path\n"},
      // The system would read these paths only up to the NUL.
      {configWith("out\\u0000junk", "example/app", entryWith(db, "model", "AppDb")),
       "Failed to generate model for table a: output_dir \"out\\x00junk\" holds a NUL byte\n"
       "Failed to generate model for table b: output_dir \"out\\x00junk\" holds a NUL byte\n"},
      {configWith("out", "example/app", entryWith(db, "mo\\u0000del", "AppDb")),
       "Failed to generate model for table a: pkg \"mo\\x00del\" is not a Go package name\n"
       "Failed to generate model for table b: pkg \"mo\\x00del\" is not a Go package name\n"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh directory, so the check for "out" sees only what that case wrote.
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json", c.config);
    const RunResult r = runTabulon(dir.path());
    EXPECT_EQ(r.status, 0) << c.config;
    EXPECT_EQ(r.out, "") << c.config;
    EXPECT_EQ(stripTimestamps(r.err), c.want_err) << c.config;
    EXPECT_FALSE(pathExists(dir.path() + "/out")) << c.config;
  }
}

TEST(PipelineTest, AnEmptyOutputDirectoryWritesBelowTheWorkingDirectory) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("pipe_here");
  createDatabase(db, "CREATE TABLE a (x INT);");
  TempDir dir;
  // With no output_dir key, the files go to model/ directly under the directory the run was
  // started in.
  writeFile(dir.path() + "/tabulon.json", R"({"module_name": "example/app", "db_list": [)" +
                                              entryWith(db, "model", "AppDb") + "]}");
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Generated model for db,table: " + db + ",a\n");
  EXPECT_THAT(readFile(dir.path() + "/model/a.go"), HasSubstr("package model\n"));
}

}  // namespace
}  // namespace tabulon::testing
