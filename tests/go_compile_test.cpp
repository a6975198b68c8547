// Generated model files compile and pass go vet inside a module shaped like
// a user's project, built against the real GORM; Go keeps every file in its
// package; and GORM's own schema parser maps every column to exactly one
// field with the column's name, key and default. No server is needed.
#include <algorithm>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "model/file_name.hpp"
#include "model/model_safety.hpp"
#include "model/model_style.hpp"
#include "model/template_data.hpp"
#include "support/gorm_module.hpp"
#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::GoModel;
using testing::GormModelReport;
using testing::GormModule;
using testing::modelStructName;
using testing::runProgram;
using testing::RunResult;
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
      // Characters a Go identifier cannot hold, in table and column names;
      // file names Go would leave out of the package.
      {"maintenances_windows",
       {column("max-access", "int", "NO"), column("reply-to", "varchar"),
        column("order item_no", "int"), column("a#b_c$d", "int"), column("price$", "int")}},
      {"order-item_v2$", {column("id", "int")}},
      // A tag too wide for its comment to sit beside it.
      {"wide",
       {column("a", "int", "NO", "x"),
        column("b", "varchar", "NO", "y", {"'" + std::string(300, 'w') + "'", true}),
        column("c", "int", "NO", "z")}},
      // Column names encoding/json would read as tag options.
      {"json_keys",
       {column("x, y", "int", "NO"), column("a,string", "int", "NO"), column("-", "int", "NO")}},
      {"_audit_test", {column("a", "int")}},
      {"_", {column("b", "int")}},
  };
}

// Writes the model of each table into package "model" under the file name
// the tool gives it; returns the models in the order of `tables`.
std::vector<GoModel> writeModels(const GormModule& module, const std::vector<Table>& tables,
                                 const ModelStyle& style = *findModelStyle("")) {
  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
  std::vector<GoModel> models;
  for (const Table& t : tables) {
    const auto rendered = style.render(t.name, {.Columns = t.columns}, target);
    EXPECT_TRUE(rendered.has_value()) << t.name << ": " << rendered.error().message;
    const Result<std::string> file = modelFileName(t.name);
    EXPECT_TRUE(file.has_value()) << t.name;
    if (!rendered || !file) continue;
    module.addFile("model", *file, rendered->Text);
    models.push_back({"model", modelStructName(rendered->Text)});
  }
  return models;
}

TEST(GoCompileTest, GeneratedFilesBuildVetAndGormMapsEveryColumn) {
  TempDir dir;
  for (const ModelStyle* style : modelStyles()) {
    SCOPED_TRACE(std::string(style->name()) + " style");
    const GormModule module(dir.path() + "/" + std::string(style->name()), dir.path());
    const std::vector<Table> all = tables();
    const std::vector<GoModel> models = writeModels(module, all, *style);
    ASSERT_EQ(models.size(), all.size());
    if (style->gofmtLayout()) {
      const RunResult gofmt = runProgram({"/usr/bin/gofmt", "-l", "model"}, module.root());
      EXPECT_EQ(gofmt.out + gofmt.err, "") << "gofmt would change these files";
    }

    for (const char* command : {"build ./...", "vet ./..."}) {
      const testing::RunResult r = module.go(command);
      ASSERT_EQ(r.status, 0) << "go " << command << ":\n" << r.out << r.err;
    }
    EXPECT_EQ(module.filesLeftOutOfPackages(), std::vector<std::string>{});
    // Every column keeps a JSON key of its own.
    const auto json_table = std::ranges::find(all, "json_keys", &Table::name) - all.begin();
    ASSERT_LT(static_cast<std::size_t>(json_table), models.size());
    const std::string json_keys = models[json_table].struct_name;
    module.addFile("jsonkeys", "main.go",
                   "package main\n\nimport (\n\t\"encoding/json\"\n\t\"fmt\"\n\n\t"
                   "\"example/app/model\"\n)\n\nfunc main() {\n\tb, _ := json.Marshal(model." +
                       json_keys + "{})\n\tfmt.Println(string(b))\n}\n");
    const RunResult keys = module.go("run ./jsonkeys");
    EXPECT_EQ(keys.out, "{\"xy\":0,\"astring\":0,\"X\":0}\n") << keys.err;

    const std::vector<GormModelReport> reports = module.inspect(models, false);
    ASSERT_EQ(reports.size(), models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
      SCOPED_TRACE("table \"" + all[i].name + "\"");
      testing::expectGormMapsColumns(reports[i], all[i].columns, style->copiesDefaults());
    }
  }
}

// Go reads the end of a file name as a build constraint or a test marker.
// Tables named after every operating system and architecture the installed
// Go knows, alone, in pairs and followed by "_test", must all give files of
// the package.
TEST(GoCompileTest, TablesNamedAfterGoFileSuffixesStayInThePackage) {
  TempDir dir;
  const GormModule module(dir.path() + "/app", dir.path());
  const testing::RunResult list = module.go("tool dist list");
  ASSERT_EQ(list.status, 0) << list.err;
  std::set<std::string> suffixes = {"test",  "nacl",    "hurd",      "zos",         "amd64p32",
                                    "armbe", "arm64be", "mips64p32", "mips64p32le", "ppc",
                                    "riscv", "s390",    "sparc"};
  std::istringstream pairs(list.out);
  for (std::string pair; std::getline(pairs, pair);) {
    const std::size_t slash = pair.find('/');
    if (slash == std::string::npos) continue;
    suffixes.insert(pair.substr(0, slash));
    suffixes.insert(pair.substr(slash + 1));
    suffixes.insert(pair.substr(0, slash) + "_" + pair.substr(slash + 1));
  }
  std::vector<Table> named;
  for (const std::string& suffix : suffixes) {
    for (const std::string& table : {"t_" + suffix, "t_" + suffix + "_test", "_" + suffix}) {
      named.push_back({table, {column("id", "int")}});
    }
  }
  const std::vector<GoModel> models = writeModels(module, named);
  ASSERT_EQ(models.size(), named.size());
  const testing::RunResult vet = module.go("vet ./...");
  ASSERT_EQ(vet.status, 0) << vet.out << vet.err;
  EXPECT_EQ(module.filesLeftOutOfPackages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabulon
