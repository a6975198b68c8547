/*
 * Sets up a Go module built against GORM sources kept on this machine and runs Go programs in it
 * to see how GORM reads generated models. The constructor writes go.mod, with every dependency
 * replaced by a local directory, plus core and core/svc. go() runs the toolchain offline, and
 * addFile and addProgram drop sources in. inspect writes and runs cmd/inspect and turns its
 * tab-separated, hex-encoded lines into one report per model. expectGormMapsColumns then compares
 * a report with the table's columns.
 */
#include "support/gorm_module.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "text/go_quote.hpp"

namespace tabulon::testing {
namespace {

// This is the root of the Go package sources installed on this machine; every replace path in
// goMod except GORM's two lies below it.
constexpr const char* kGoCode = "/usr/share/gocode/src";

// The modules GORM needs, each replaced by a directory on this machine.
std::string goMod() {
  // The decimal module is required only when its source directory exists, so go.mod never names a
  // replacement that is missing.
  const std::string deps = std::string(TABULON_SOURCE_DIR) + "/third_party/go-deps";
  return "module example/app\n\ngo 1.19\n\nrequire (\n"
         "\tgorm.io/gorm v1.31.2\n"
         "\tgorm.io/driver/mysql v1.6.0\n"
         "\tgithub.com/go-sql-driver/mysql v1.5.0\n"
         "\tgithub.com/jinzhu/inflection v1.0.0\n"
         "\tgithub.com/jinzhu/now v1.1.5\n"
         "\tgolang.org/x/text v0.7.0\n)\n\nreplace (\n"
         "\tgorm.io/gorm => " +
         deps + "/gorm\n\tgorm.io/driver/mysql => " + deps +
         "/gorm-mysql\n"
         "\tgithub.com/go-sql-driver/mysql => " +
         kGoCode + "/github.com/go-sql-driver/mysql\n\tgithub.com/jinzhu/inflection => " + kGoCode +
         "/github.com/jinzhu/inflection\n\tgithub.com/jinzhu/now => " + kGoCode +
         "/github.com/jinzhu/now\n\tgolang.org/x/text => " + kGoCode + "/golang.org/x/text\n)\n" +
         (hasDecimalPackage() ? "\nrequire github.com/shopspring/decimal v1.2.0\n\n"
                                "replace github.com/shopspring/decimal => " +
                                    std::string(kGoCode) + "/github.com/shopspring/decimal\n"
                              : std::string());
}

constexpr const char* kCore =
    "package core\n\nconst (\n\tUserDb = \"user_db\"\n\tAppDb  = \"app_db\"\n)\n";

// NewDb opens one GORM handle per database constant, quietly: a failed
// query is reported by the caller, not logged.
std::string svc(const std::string& dsn) {
  // quoteText makes the connection string a Go literal. With an empty dsn the file still compiles,
  // and nothing is opened until NewDb is called. Handles are kept per database name under the
  // mutex, and a failed open panics.
  return "package svc\n\nimport (\n\t\"sync\"\n\n\t\"gorm.io/driver/mysql\"\n\t\"gorm.io/gorm\"\n"
         "\t\"gorm.io/gorm/logger\"\n)\n\n"
         "const dsn = " +
         quoteText(dsn) +
         "\n\nvar (\n\tmu      sync.Mutex\n\thandles = map[string]*gorm.DB{}\n)\n\n"
         "// NewDb returns the handle of database db.\n"
         "func NewDb(db string) *gorm.DB {\n"
         "\tmu.Lock()\n\tdefer mu.Unlock()\n"
         "\tif h, ok := handles[db]; ok {\n\t\treturn h\n\t}\n"
         "\th, err := gorm.Open(mysql.Open(dsn), &gorm.Config{Logger: "
         "logger.Default.LogMode(logger.Silent)})\n"
         "\tif err != nil {\n\t\tpanic(err)\n\t}\n"
         "\thandles[db] = h\n\treturn h\n}\n";
}

// The part of the inspecting program that does not depend on the models:
// one line per finding, cells separated by tabs, texts in hex.
constexpr const char* kInspect = R"(
func inspect(index int, model interface{}, read func() (int, error)) {
	s, err := schema.Parse(model, &sync.Map{}, schema.NamingStrategy{})
	if err != nil {
		fmt.Printf("P\t%d\t%x\n", index, err.Error())
		return
	}
	for _, f := range s.Fields {
		def, hasDef := f.TagSettings["DEFAULT"]
		fmt.Printf("F\t%d\t%x\t%x\t%t\t%t\t%t\t%x\n", index, f.Name, f.DBName, f.PrimaryKey,
			f.AutoIncrement, hasDef, def)
	}
	if read != nil {
		rows, err := read()
		message := ""
		if err != nil {
			message = err.Error()
		}
		fmt.Printf("R\t%d\t%d\t%x\n", index, rows, message)
	}
}
)";

// Each pair of hex digits becomes one byte, so "6964" gives "id"; an odd last digit is dropped.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Adds the empty piece that std::getline drops after a final separator, so "a\t" gives "a" and "".
std::vector<std::string> splitOn(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!s.empty() && s.back() == separator) parts.emplace_back();
  return parts;
}

// A non-empty TABULON_GOCACHE wins, so GORM's build is reused across the modules of one run. When
// it is unset or empty, each module caches in its own scratch directory.
std::string goCache(const std::string& scratch) {
  const char* shared = std::getenv("TABULON_GOCACHE");
  return shared && *shared ? shared : scratch + "/gocache";
}

}  // namespace

bool hasDecimalPackage() {
  return std::filesystem::is_directory(std::string(kGoCode) + "/github.com/shopspring/decimal");
}

GormModule::GormModule(std::string root, std::string scratch, std::string dsn)
    : root_(std::move(root)), scratch_(std::move(scratch)), dsn_(std::move(dsn)) {
  std::filesystem::create_directories(root_ + "/core/svc");
  writeFile(root_ + "/go.mod", goMod());
  writeFile(root_ + "/core/core.go", kCore);
  writeFile(root_ + "/core/svc/svc.go", svc(dsn_));
}

// Besides the proxy being off, GOSUMDB=off means no checksum lookup is attempted.
RunResult GormModule::go(const std::string& args) const {
  const std::string env =
      "GOFLAGS=-mod=mod GOPROXY=off GOSUMDB=off GOTOOLCHAIN=local GOCACHE=" + goCache(scratch_) +
      " GOPATH=" + scratch_ + "/gopath HOME=" + scratch_ + " CGO_ENABLED=0";
  return runProgram({"/bin/sh", "-c", "exec env " + env + " go " + args}, root_);
}

void GormModule::addFile(const std::string& package, const std::string& name,
                         const std::string& file) const {
  std::filesystem::create_directories(root_ + "/" + package);
  writeFile(root_ + "/" + package + "/" + name, file);
}

// check.go is also in package main, so main.go can call check without an import.
void GormModule::addProgram(const std::string& package, const std::string& main_go) const {
  addFile(package, "main.go", main_go);
  addFile(package, "check.go", R"(package main

import (
	"fmt"
	"os"
)

// check prints what failed and why, and ends the program, when err is not nil.
func check(what string, err error) {
	if err != nil {
		fmt.Println(what+":", err)
		os.Exit(1)
	}
}
)");
}

// Each output line is a package directory followed by one tab-separated name per left-out file. A
// line with the directory alone, or the empty last line, has fewer than two cells. The absolute
// directory is made relative to the root: "<root>/model" with x_test.go gives "model/x_test.go".
std::vector<std::string> GormModule::filesLeftOutOfPackages() const {
  // -e: a package whose every file is left out is still listed.
  const RunResult r =
      go("list -e -f '{{.Dir}}{{range .IgnoredGoFiles}}\t{{.}}{{end}}"
         "{{range .TestGoFiles}}\t{{.}}{{end}}{{range .XTestGoFiles}}\t{{.}}{{end}}' ./...");
  EXPECT_EQ(r.status, 0) << "go list:\n" << r.out << r.err;
  std::vector<std::string> left_out;
  for (const std::string& line : splitOn(r.out, '\n')) {
    const std::vector<std::string> cells = splitOn(line, '\t');
    if (cells.size() < 2) continue;
    const std::string dir = std::filesystem::relative(cells[0], root_).string();
    for (std::size_t i = 1; i < cells.size(); ++i) left_out.push_back(dir + "/" + cells[i]);
  }
  return left_out;
}

std::vector<GormModelReport> GormModule::inspect(const std::vector<GoModel>& models,
                                                 bool read_rows) const {
  // Each package is imported once, as pN, where N is its position in this list.
  std::vector<std::string> packages;
  for (const GoModel& m : models) {
    if (std::ranges::find(packages, m.package) == packages.end()) packages.push_back(m.package);
  }
  std::string program =
      "package main\n\nimport (\n\t\"fmt\"\n\t\"sync\"\n\n\t\"gorm.io/gorm/schema\"\n";
  for (std::size_t i = 0; i < packages.size(); ++i) {
    program += "\tp" + std::to_string(i) + " \"example/app/" + packages[i] + "\"\n";
  }
  program += ")\n";
  program += kInspect;
  program += "\nfunc main() {\n";
  for (std::size_t i = 0; i < models.size(); ++i) {
    const auto at = std::ranges::find(packages, models[i].package) - packages.begin();
    const std::string p = "p" + std::to_string(at) + ".";
    const std::string& name = models[i].struct_name;
    std::string read = "nil";
    // The reader declares a slice of the model type and fills it through New<Struct>Model(),
    // returning the count and the error. Without read_rows, nil is passed and no R line is
    // printed.
    if (read_rows) {
      read = "func() (int, error) {\n\t\tvar rows []" + p + name + "\n\t\terr := " + p + "New" +
             name + "Model().Find(&rows).Error\n\t\treturn len(rows), err\n\t}";
    }
    program += "\tinspect(" + std::to_string(i) + ", &" + p + name + "{}, " + read + ")\n";
  }
  program += "}\n";
  addFile("cmd/inspect", "main.go", program);

  std::vector<GormModelReport> reports(models.size());
  const RunResult r = go("run ./cmd/inspect");
  EXPECT_EQ(r.status, 0) << "go run ./cmd/inspect:\n" << r.out << r.err;
  if (r.status != 0) return {};
  // Lines are "P index error" when parsing failed, "F index name column key autoincrement
  // hasdefault default" for each field, and "R index rows error" after a read, with texts in hex.
  // The empty last line has fewer than three cells and is skipped.
  for (const std::string& line : splitOn(r.out, '\n')) {
    const std::vector<std::string> cells = splitOn(line, '\t');
    if (cells.size() < 3) continue;
    GormModelReport& report = reports.at(std::stoul(cells[1]));
    if (cells[0] == "P") {
      report.parse_error = fromHex(cells[2]);
    } else if (cells[0] == "F" && cells.size() == 8) {
      GormField field{.name = fromHex(cells[2]),
                      .column = fromHex(cells[3]),
                      .primary_key = cells[4] == "true",
                      .auto_increment = cells[5] == "true",
                      .default_value = std::nullopt};
      if (cells[6] == "true") field.default_value = fromHex(cells[7]);
      report.fields.push_back(std::move(field));
    } else if (cells[0] == "R" && cells.size() == 4) {
      // The row count is recorded whether or not reading failed.
      report.rows = std::stol(cells[2]);
      report.read_error = fromHex(cells[3]);
    } else {
      ADD_FAILURE() << "unexpected line from the inspecting program: " << line;
    }
  }
  return reports;
}

// Fields are matched to columns by position, so the model's field order must follow the column
// order.
void expectGormMapsColumns(const GormModelReport& report, const std::vector<ColumnInfo>& columns,
                           bool tag_defaults) {
  // ASSERT returns from this function, so the indexing below stays within both vectors.
  ASSERT_EQ(report.parse_error, "");
  ASSERT_EQ(report.fields.size(), columns.size()) << "one field per column";
  // Without a primary key, GORM may take one field (of a column "id" or
  // "ID") for the key by its own convention.
  const bool keyless =
      std::ranges::none_of(columns, [](const ColumnInfo& c) { return c.ColumnKey == "PRI"; });
  if (keyless) {
    EXPECT_LE(
        std::ranges::count_if(report.fields, [](const GormField& f) { return f.primary_key; }), 1);
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnInfo& col = columns[i];
    const GormField& f = report.fields[i];
    SCOPED_TRACE("column \"" + col.ColumnName + "\", field " + f.name);
    EXPECT_EQ(f.column, col.ColumnName);
    const bool primary_key = col.ColumnKey == "PRI";
    if (!keyless) {
      EXPECT_EQ(f.primary_key, primary_key);
    }
    if (col.Extra == "auto_increment") {
      EXPECT_TRUE(f.auto_increment);
    } else if (!f.primary_key) {
      EXPECT_FALSE(f.auto_increment);
    }
    if (!tag_defaults) continue;
    std::optional<std::string> want;
    // A NULL or empty default expects no DEFAULT setting. Otherwise each backslash before a double
    // quote is erased, and the search resumes after that quote, so say \"hi\" becomes say "hi".
    if (col.ColumnDefault.Valid && !col.ColumnDefault.String.empty()) {
      // GORM's tag reader takes a backslash before a double quote for the
      // quote alone.
      want = col.ColumnDefault.String;
      for (std::size_t at = want->find("\\\""); at != std::string::npos;
           at = want->find("\\\"", at + 1)) {
        want->erase(at, 1);
      }
    }
    EXPECT_EQ(f.default_value, want);
  }
}

std::string gormDsn(const Sandbox& s, const std::string& db) {
  return s.user + ":" + s.password + "@tcp(127.0.0.1:" + std::to_string(s.port) + ")/" + db +
         "?charset=utf8mb4&parseTime=True&loc=UTC";
}

// Same rule as in the stub module: "type UserInfo struct {" gives "UserInfo", while indented lines
// or lines with trailing spaces don't match.
std::string modelStructName(const std::string& file) {
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("type ") && line.ends_with(" struct {")) {
      return line.substr(5, line.size() - 5 - 9);
    }
  }
  return "";
}

}  // namespace tabulon::testing
