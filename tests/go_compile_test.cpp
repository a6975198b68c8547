// Generated model files compile and pass go vet inside a module shaped like
// a user's project. The module's own packages and the gorm package are small
// stubs written here, so the check runs offline.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "model/model_safety.hpp"
#include "model/model_text.hpp"
#include "model/template_data.hpp"
#include "output/directories.hpp"
#include "output/whole_file.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::runProgram;
using testing::TempDir;
using testing::writeFile;

ColumnInfo column(std::string name, std::string data_type, std::string nullable = "YES",
                  std::string comment = "", NullableText def = {}) {
  ColumnInfo col;
  col.ColumnName = std::move(name);
  col.DataType = std::move(data_type);
  col.IsNullable = std::move(nullable);
  col.ColumnComment = std::move(comment);
  col.ColumnDefault = std::move(def);
  return col;
}

struct Table {
  std::string name;
  std::vector<ColumnInfo> columns;
};

std::vector<Table> tables() {
  ColumnInfo id = column("id", "bigint", "NO");
  id.ColumnKey = "PRI";
  id.Extra = "auto_increment";
  std::vector<ColumnInfo> every_type;
  for (const char* type :
       {"tinyint",    "smallint", "mediumint", "int",     "year",     "bigint",
        "float",      "double",   "decimal",   "date",    "datetime", "timestamp",
        "time",       "binary",   "varbinary", "blob",    "tinyblob", "mediumblob",
        "longblob",   "bit",      "char",      "varchar", "text",     "tinytext",
        "mediumtext", "longtext", "enum",      "set",     "json",     "geometry",
        "BIGINT",     ""}) {
    // The index keeps BIGINT and bigint apart.
    every_type.push_back(column("c" + std::to_string(every_type.size()) + "_" + type, type));
  }
  return {
      {"user_info", {id, column("nick_name", "varchar", "YES", "昵称")}},
      {"empty", {}},
      {"OrderItems",
       {column("created_at", "datetime", "NO", "创建时间", {"CURRENT_TIMESTAMP", true}),
        column("note", "text", "YES", "first line\r\nsecond line\nthird\rline\n",
               {"'\"a\";b\\c'", true}),
        column("status", "tinyint", "NO", "状态：0 正常；1 停用", {"0", true}),
        column("quoted", "varchar", "YES", "*/ `x` \"y\" /*", {"'say \"hi\"; bye'", true}),
        column("_leading", "int"), column("type", "int"), column("id_名称", "int")}},
      {"every_type", every_type},
  };
}

constexpr const char* kGoMod =
    "module example/app\n\ngo 1.19\n\nrequire gorm.io/gorm v0.0.0\n\n"
    "replace gorm.io/gorm => ./stub/gorm\n";
constexpr const char* kGormMod = "module gorm.io/gorm\n\ngo 1.19\n";
constexpr const char* kGorm =
    "package gorm\n\ntype DB struct{}\n\n"
    "func (d *DB) Table(name string, args ...interface{}) *DB { return d }\n";
constexpr const char* kCore = "package core\n\nconst UserDb = \"user_db\"\n";
constexpr const char* kSvc =
    "package svc\n\nimport \"gorm.io/gorm\"\n\n"
    "func NewDb(db string) *gorm.DB { return &gorm.DB{} }\n";

TEST(GoCompileTest, GeneratedFilesBuildAndVet) {
  TempDir dir;
  const std::string root = dir.path() + "/app";
  for (const char* sub : {"/stub/gorm", "/core/svc", "/model"}) {
    ASSERT_TRUE(createDirectories(root + sub, 0755).has_value()) << sub;
  }
  writeFile(root + "/go.mod", kGoMod);
  writeFile(root + "/stub/gorm/go.mod", kGormMod);
  writeFile(root + "/stub/gorm/gorm.go", kGorm);
  writeFile(root + "/core/core.go", kCore);
  writeFile(root + "/core/svc/svc.go", kSvc);

  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
  for (const Table& t : tables()) {
    const ModelTemplateData data = prepareTemplateData(t.name, t.columns, target);
    ASSERT_TRUE(checkModelSafety(data, t.columns).has_value()) << t.name;
    ASSERT_TRUE(
        writeWholeFile(root + "/model/" + t.name + ".go", renderModelFile(data)).has_value())
        << t.name;
  }

  const std::string env = "GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local GOCACHE=" + dir.path() +
                          "/cache GOPATH=" + dir.path() + "/gopath HOME=" + dir.path() +
                          " CGO_ENABLED=0";
  for (const char* command : {"build", "vet"}) {
    const testing::RunResult r =
        runProgram({"/bin/sh", "-c", "exec env " + env + " go " + command + " ./..."}, root);
    EXPECT_EQ(r.status, 0) << "go " << command << ":\n" << r.out << r.err;
  }
}

}  // namespace
}  // namespace tabulon
