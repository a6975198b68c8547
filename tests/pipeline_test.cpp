// End-to-end runs that generate model files: paths, contents, per-table
// failures and database text that must not become code or paths.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;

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
  createDatabase("pipe_files", R"(
    CREATE TABLE OrderItems (
      id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
      nick_name VARCHAR(20) NOT NULL COMMENT '昵称',
      status INT NOT NULL DEFAULT 0,
      created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP COMMENT '创建\n时间'
    );
    CREATE TABLE no_columns_view_source (x INT);
    CREATE VIEW order_view AS SELECT x FROM no_columns_view_source;)");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("pipe_files"), "pipe_files"));
  const RunResult first = runTabulon(dir.path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out,
            "Generated model for db,table: pipe_files,OrderItems\n"
            "Generated model for db,table: pipe_files,no_columns_view_source\n"
            "Generated model for db,table: pipe_files,order_view\n");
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
  createDatabase("pipe_same", "CREATE TABLE UserInfo (a INT); CREATE TABLE user_info (b INT);");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(s->unixLink("pipe_same"), "pipe_same"));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Generated model for db,table: pipe_same,UserInfo\n"
            "Generated model for db,table: pipe_same,user_info\n");
  EXPECT_THAT(readFile(dir.path() + "/out/model/user_info.go"), HasSubstr("type UserInfo struct"));
  EXPECT_THAT(readFile(dir.path() + "/out/model/user_info.go"), HasSubstr("column:b"));
}

TEST(PipelineTest, EachFailedTableIsLoggedAndTheRunGoesOn) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createDatabase("pipe_fail", "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  TempDir dir;
  writeFile(dir.path() + "/blocker", "a regular file where the output directory should be");
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("pipe_fail"), "pipe_fail", "blocker"));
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
  createDatabase("pipe_hostile", R"(
    CREATE TABLE `../../x` (id INT);
    CREATE TABLE `evil"name` (id INT);
    CREATE TABLE bad_column (`a b` INT);
    CREATE TABLE bad_default (c VARCHAR(9) NOT NULL DEFAULT 'a`b');
    CREATE TABLE ok_comment (c INT COMMENT 'line\n}\nfunc init() { panic(1) }\n//');)");
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(s->tcpLink("pipe_hostile"), "pipe_hostile"));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Generated model for db,table: pipe_hostile,ok_comment\n");
  EXPECT_EQ(
      stripTimestamps(r.err),
      "Failed to generate model for table ../../x: table \"../../x\" gives the struct name "
      "\"../../X\", which is not a Go identifier\n"
      "Failed to generate model for table bad_column: column \"a b\" gives the field name \"A "
      "B\", which is not a Go identifier\n"
      "Failed to generate model for table bad_default: column \"c\" has a default \"'a`b'\" that "
      "cannot be written into a struct tag\n"
      "Failed to generate model for table evil\"name: table \"evil\\\"name\" gives the struct "
      "name \"Evil\\\"Name\", which is not a Go identifier\n");
  EXPECT_FALSE(pathExists(dir.path() + "/x.go"));
  EXPECT_FALSE(pathExists(dir.path() + "/out/x.go"));
  EXPECT_THAT(readFile(dir.path() + "/out/model/ok_comment.go"),
              HasSubstr("` // line\n\t// }\n\t// func init() { panic(1) }\n\t// //\n}\n"));
}

}  // namespace
}  // namespace tabulon::testing
