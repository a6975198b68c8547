// A Go module shaped like a user's project, built against the real GORM
// (third_party/go-deps) and Debian's Go packages, offline: module
// "example/app" with a package core (constants UserDb and AppDb) and a
// package core/svc whose NewDb opens the test server through
// gorm.io/driver/mysql. Generated model files are copied into it and judged
// by the Go toolchain and by GORM itself.
#ifndef TABULON_TESTS_SUPPORT_GORM_MODULE_HPP_
#define TABULON_TESTS_SUPPORT_GORM_MODULE_HPP_

#include <optional>
#include <string>
#include <vector>

#include "schema/column_info.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {

// A model struct of a package of the module.
struct GoModel {
  std::string package;      // below the module: "model" for example/app/model
  std::string struct_name;  // the model struct, e.g. "UserInfo"
};

// One field as GORM's schema parser sees it.
struct GormField {
  std::string name;
  std::string column;  // Field.DBName
  bool primary_key = false;
  bool auto_increment = false;
  std::optional<std::string> default_value;  // the DEFAULT setting of the tag, if any
};

// What GORM made of one model.
struct GormModelReport {
  std::string parse_error;        // schema.Parse's error, or empty
  std::vector<GormField> fields;  // in struct order
  std::optional<long> rows;       // rows read through New<Struct>Model(), when read
  std::string read_error;         // the reading's error, or empty
};

class GormModule {
 public:
  // Writes the module into `root` (created); `scratch` receives Go's caches
  // unless TABULON_GOCACHE names a build cache shared by the whole test run.
  // `dsn` is the go-sql-driver connection string that svc.NewDb opens for
  // every database constant (empty: the model files are only compiled).
  GormModule(std::string root, std::string scratch, std::string dsn = "");

  const std::string& root() const { return root_; }

  // Runs "go <args>" in the module root, offline.
  RunResult go(const std::string& args) const;

  // Copies `file` to <root>/<package>/<name>, creating the directory.
  void addFile(const std::string& package, const std::string& name, const std::string& file) const;

  // Adds `main_go` as the main.go of program `package`, beside a file that
  // gives it check(what string, err error): print what failed and why, and
  // exit with status 1, when err is not nil.
  void addProgram(const std::string& package, const std::string& main_go) const;

  // The .go files of every package of the module that Go leaves out of the
  // package's build: ignored by build constraints or taken for test files.
  // Each as "<package dir below root>/<file>".
  std::vector<std::string> filesLeftOutOfPackages() const;

  // Builds and runs a program that parses every model with GORM's schema
  // parser and, when `read_rows` is set, reads all rows of each through its
  // New<Struct>Model() handle. One report per model, in the order given;
  // fails the calling test and returns nothing when the program does not run.
  std::vector<GormModelReport> inspect(const std::vector<GoModel>& models, bool read_rows) const;

 private:
  std::string root_;
  std::string scratch_;
  std::string dsn_;
};

// Checks, as failures of the calling test, that GORM parsed the model of a
// table with `columns` without error and maps every column to exactly one
// field: the field's column name is the column's, a primary-key column is a
// primary key and no other is (in a table without one, GORM's convention may
// make one field, of a column named "id", the key), an auto-increment column
// is auto-increment (GORM also takes a lone integer primary key for one, so
// a primary key may be one without the EXTRA marker). With `tag_defaults`, the DEFAULT setting
// of each field is the column's default as the classic tag writes it.
void expectGormMapsColumns(const GormModelReport& report, const std::vector<ColumnInfo>& columns,
                           bool tag_defaults);

// Whether Debian's golang-github-shopspring-decimal-dev is installed: the
// module then requires github.com/shopspring/decimal, a real third-party
// type for the type overrides.
bool hasDecimalPackage();

// The go-sql-driver connection string of the test server for database
// `db`: TCP, utf8mb4, time values parsed (what GORM's documentation uses).
std::string gormDsn(const Sandbox& s, const std::string& db);

// The name after "type " on the first line of `file` that reads
// "type <name> struct {", or empty.
std::string modelStructName(const std::string& file);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_GORM_MODULE_HPP_
