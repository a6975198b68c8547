// An offline Go module shaped like a user's project, for checking generated
// model files with the Go toolchain: module "example/app" with a package
// core (constants UserDb and AppDb), a package core/svc with NewDb, a stub
// of gorm.io/gorm with just what the files use, and a package tagcheck that
// reads gorm tags by GORM's splitting rule. No network, no Go libraries.
#ifndef TABULON_TESTS_SUPPORT_GO_STUB_MODULE_HPP_
#define TABULON_TESTS_SUPPORT_GO_STUB_MODULE_HPP_

#include <optional>
#include <string>
#include <vector>

#include "support/sandbox.hpp"

namespace tabulon::testing {

// One field of a generated struct as Go's reflect package and the gorm tag
// reader see it.
struct GoField {
  std::string name;
  bool exported = false;
  std::string json;                          // reflect.StructTag.Get("json")
  std::string column;                        // the COLUMN setting of the gorm tag
  std::optional<std::string> default_value;  // the DEFAULT setting, if any
  std::vector<std::string> other_settings;   // names of the rest, in tag order
  std::string tag_error;                     // why the gorm tag could not be read
};

// A struct to read back: the package's import path below the module and the
// struct's name.
struct GoStruct {
  std::string package;  // e.g. "model" for example/app/model
  std::string name;
};

class GoStubModule {
 public:
  // Writes the module into `root` (created); `scratch` receives Go's caches.
  GoStubModule(std::string root, std::string scratch);

  const std::string& root() const { return root_; }

  // Runs "go <args>" in the module root, offline.
  RunResult go(const std::string& args) const;

  // Builds and runs a program that reads every struct through reflect and
  // returns its fields, one list per struct in the order given. Fails the
  // calling test and returns nothing when the program does not run.
  std::vector<std::vector<GoField>> readStructs(const std::vector<GoStruct>& structs) const;

 private:
  std::string root_;
  std::string scratch_;
};

// The name after "type " on the first line of `file` that reads
// "type <name> struct {", or empty.
std::string modelStructName(const std::string& file);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_GO_STUB_MODULE_HPP_
