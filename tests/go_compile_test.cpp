// Generated model files compile and pass go vet inside a module shaped like
// a user's project, and GORM would map each field to its column: every
// field is exported and its gorm tag, read by GORM's splitting rule, gives
// back the column name and the whole default. The module's own packages and
// the gorm package are small stubs, so the check runs offline.
#include <gtest/gtest.h>

#include "model/model_safety.hpp"
#include "model/model_text.hpp"
#include "model/template_data.hpp"
#include "output/directories.hpp"
#include "output/whole_file.hpp"
#include "support/go_stub_module.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::GoField;
using testing::GoStruct;
using testing::GoStubModule;
using testing::TempDir;

ColumnInfo column(std::string name, std::string data_type, std::string nullable = "YES",
                  std::string comment = "", NullableText def = {}) {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = std::move(nullable),
                    .ColumnDefault = std::move(def),
                    .ColumnComment = std::move(comment)};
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
    std::string name = "c";
    name += std::to_string(every_type.size()) + "_" + type;
    every_type.push_back(column(std::move(name), type));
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
      // Names Go would not export, defaults with ";", comments Go cannot
      // read as they are.
      {"名称_表",
       {column("名称_id", "int", "YES", std::string("a\0b", 3)), column("2fa", "int"),
        column("\u01C6a_b", "int", "YES",
               "\xEF\xBB\xBF"
               "bom"),
        column("_", "int"),
        column("password", "varchar", "NO", "+build linux", {"0;column:id;primaryKey", true}),
        column("w", "varchar", "YES", "\xff", {"a\\;b\\\\;c;", true}),
        column("v", "varchar", "YES", "\u2028\u202e", {"\u2028\u202e\"", true})}},
      {"2fa", {column("a", "int")}},
      {"_", {column("b", "int")}},
  };
}

TEST(GoCompileTest, GeneratedFilesBuildVetAndMapEveryColumn) {
  TempDir dir;
  const GoStubModule module(dir.path() + "/app", dir.path());
  ASSERT_TRUE(createDirectories(module.root() + "/model", 0755).has_value());

  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
  std::vector<GoStruct> structs;
  std::vector<std::vector<ColumnInfo>> columns_of;
  int file = 0;
  for (const Table& t : tables()) {
    const ModelTemplateData data = prepareTemplateData(t.name, t.columns, target);
    const Result<void> safe = checkModelSafety(data, t.columns);
    ASSERT_TRUE(safe.has_value()) << t.name << ": " << safe.error().message;
    const std::string path = module.root() + "/model/f" + std::to_string(file++) + ".go";
    ASSERT_TRUE(writeWholeFile(path, renderModelFile(data)).has_value()) << t.name;
    structs.push_back({"model", data.StructName});
    columns_of.push_back(t.columns);
  }

  for (const char* command : {"build ./...", "vet ./..."}) {
    const testing::RunResult r = module.go(command);
    ASSERT_EQ(r.status, 0) << "go " << command << ":\n" << r.out << r.err;
  }

  const std::vector<std::vector<GoField>> read = module.readStructs(structs);
  ASSERT_EQ(read.size(), structs.size());
  for (std::size_t s = 0; s < structs.size(); ++s) {
    const std::vector<ColumnInfo>& columns = columns_of[s];
    ASSERT_EQ(read[s].size(), columns.size()) << structs[s].name;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const GoField& f = read[s][i];
      const ColumnInfo& col = columns[i];
      EXPECT_TRUE(f.exported) << f.name;
      EXPECT_EQ(f.tag_error, "") << f.name;
      EXPECT_EQ(f.column, col.ColumnName) << f.name;
      const bool has_default = col.ColumnDefault.Valid && !col.ColumnDefault.String.empty();
      EXPECT_EQ(f.default_value,
                has_default ? std::optional(col.ColumnDefault.String) : std::nullopt)
          << f.name;
      for (const std::string& other : f.other_settings) {
        EXPECT_TRUE(other == "PRIMARY_KEY" || other == "AUTO_INCREMENT" || other == "NOT NULL")
            << f.name << ": " << other;
      }
    }
  }
}

}  // namespace
}  // namespace tabulon
