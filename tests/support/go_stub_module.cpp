/*
 * Writes an offline Go module into a root directory and reads structs back from it through Go's
 * reflect package. The constructor lays down the fixed files. go() runs the toolchain with its
 * caches, GOPATH and HOME kept under the scratch directory and no module proxy. readStructs
 * generates cmd/readstructs/main.go, runs it, and parses its output back into GoField lists. That
 * program imports each distinct package once, calls show for every struct with its position, and
 * prints one tab-separated line per field with its texts in hex, so tabs, commas or newlines
 * inside names, tags or errors cannot break the parsing.
 */
#include "support/go_stub_module.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

namespace tabulon::testing {
namespace {

// The replace line sends gorm.io/gorm to the local stub, so the require needs no download, which
// GOPROXY=off in go() would refuse anyway.
constexpr const char* kGoMod =
    "module example/app\n\ngo 1.19\n\nrequire gorm.io/gorm v0.0.0\n\n"
    "replace gorm.io/gorm => ./stub/gorm\n";
constexpr const char* kGormMod = "module gorm.io/gorm\n\ngo 1.19\n";
// Table accepts any extra arguments and returns its receiver, so calls chained after it still
// type-check.
constexpr const char* kGorm =
    "package gorm\n\ntype DB struct{}\n\n"
    "func (d *DB) Table(name string, args ...interface{}) *DB { return d }\n";
constexpr const char* kCore =
    "package core\n\nconst (\n\tUserDb = \"user_db\"\n\tAppDb  = \"app_db\"\n)\n";
// NewDb ignores its argument and returns an empty handle; generated files only need to compile
// against it.
constexpr const char* kSvc =
    "package svc\n\nimport \"gorm.io/gorm\"\n\n"
    "func NewDb(db string) *gorm.DB { return &gorm.DB{} }\n";

// Written from the rule GORM states for its tag: the tag is cut at every
// ";", and a piece that ends in a backslash is joined to the next one (the
// backslash gives way to the ";" it escaped). Each piece is a setting: its
// name is the text before the first ":", trimmed and upper-cased; its value
// the rest.
constexpr const char* kTagCheck = R"(package tagcheck

import (
	"errors"
	"fmt"
	"strings"
)

// Setting is one name and value of a gorm tag.
type Setting struct {
	Name  string
	Value string
}

// Settings returns the settings of tag in order. It fails when the last
// piece ends in a backslash (there is nothing to join it with) or when a
// name comes twice, which would let the later value replace the earlier.
func Settings(tag string) ([]Setting, error) {
	pieces := strings.Split(tag, ";")
	var settings []Setting
	seen := map[string]bool{}
	for i := 0; i < len(pieces); i++ {
		piece := pieces[i]
		for strings.HasSuffix(piece, "\\") {
			if i+1 == len(pieces) {
				return nil, errors.New("the tag ends in a backslash")
			}
			i++
			piece = piece[:len(piece)-1] + ";" + pieces[i]
		}
		name, value, _ := strings.Cut(piece, ":")
		name = strings.ToUpper(strings.TrimSpace(name))
		if seen[name] {
			return nil, fmt.Errorf("setting %s comes twice", name)
		}
		seen[name] = true
		settings = append(settings, Setting{name, value})
	}
	return settings, nil
}
)";

// The part of the reading program that does not depend on the structs: one
// line per field, fields separated by tabs, texts in hex.
constexpr const char* kShowFields = R"(
func show(index int, value interface{}) {
	t := reflect.TypeOf(value)
	for i := 0; i < t.NumField(); i++ {
		f := t.Field(i)
		column, hasDefault, defaultValue, others, problem := "", false, "", []string{}, ""
		gormTag, ok := f.Tag.Lookup("gorm")
		settings, err := tagcheck.Settings(gormTag)
		switch {
		case !ok:
			problem = "no gorm tag"
		case err != nil:
			problem = err.Error()
		}
		for _, s := range settings {
			switch s.Name {
			case "COLUMN":
				column = s.Value
			case "DEFAULT":
				hasDefault, defaultValue = true, s.Value
			default:
				others = append(others, s.Name)
			}
		}
		fmt.Printf("%d\t%x\t%t\t%x\t%x\t%t\t%x\t%x\t%x\n", index, f.Name, f.IsExported(),
			f.Tag.Get("json"), column, hasDefault, defaultValue, strings.Join(others, ","), problem)
	}
}
)";

// Turns each pair of hex digits into one byte, e.g. "6964" into "id". An empty input gives an
// empty string, an odd last digit is dropped, and a non-hex pair makes std::stoi throw.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// std::getline yields no piece after a final separator, so one empty piece is added: "a\tb\t"
// gives three pieces, "\t" gives two empty ones, and "" gives none.
std::vector<std::string> splitOn(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!s.empty() && s.back() == separator) parts.emplace_back();
  return parts;
}

}  // namespace

// The directories come first so that every file below has one to land in; /core arises with
// /core/svc.
GoStubModule::GoStubModule(std::string root, std::string scratch)
    : root_(std::move(root)), scratch_(std::move(scratch)) {
  for (const char* sub : {"/stub/gorm", "/core/svc", "/tagcheck"}) {
    std::filesystem::create_directories(root_ + sub);
  }
  writeFile(root_ + "/go.mod", kGoMod);
  writeFile(root_ + "/stub/gorm/go.mod", kGormMod);
  writeFile(root_ + "/stub/gorm/gorm.go", kGorm);
  writeFile(root_ + "/core/core.go", kCore);
  writeFile(root_ + "/core/svc/svc.go", kSvc);
  writeFile(root_ + "/tagcheck/tagcheck.go", kTagCheck);
}

// The variables pass through env inside the shell command, so they reach go alone, and exec makes
// go's status the result. `args` is pasted into the shell line as it stands, so any shell quoting
// in it takes effect.
RunResult GoStubModule::go(const std::string& args) const {
  const std::string env = "GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local GOCACHE=" + scratch_ +
                          "/cache GOPATH=" + scratch_ + "/gopath HOME=" + scratch_ +
                          " CGO_ENABLED=0";
  return runProgram({"/bin/sh", "-c", "exec env " + env + " go " + args}, root_);
}

std::vector<std::vector<GoField>> GoStubModule::readStructs(
    const std::vector<GoStruct>& structs) const {
  std::string program =
      "package main\n\nimport (\n\t\"fmt\"\n\t\"reflect\"\n\t\"strings\"\n\n"
      "\t\"example/app/tagcheck\"\n";
  // Each distinct package gets one alias pN, where N is its position here. For structs in model,
  // model and dto, the imports are p0 and p1, and the third struct is shown as p1.<name>{}.
  std::vector<std::string> seen_packages;
  for (const GoStruct& s : structs) {
    if (std::find(seen_packages.begin(), seen_packages.end(), s.package) != seen_packages.end()) {
      continue;
    }
    program +=
        "\tp" + std::to_string(seen_packages.size()) + " \"example/app/" + s.package + "\"\n";
    seen_packages.push_back(s.package);
  }
  program += ")\n";
  program += kShowFields;
  program += "\nfunc main() {\n";
  for (std::size_t i = 0; i < structs.size(); ++i) {
    const auto at = std::find(seen_packages.begin(), seen_packages.end(), structs[i].package);
    program += "\tshow(" + std::to_string(i) + ", p" + std::to_string(at - seen_packages.begin()) +
               "." + structs[i].name + "{})\n";
  }
  program += "}\n";
  std::filesystem::create_directories(root_ + "/cmd/readstructs");
  writeFile(root_ + "/cmd/readstructs/main.go", program);

  // There is one list per struct, so a struct without fields still has its empty list. The index
  // printed first on each line picks the list, and at() throws on an index out of range. On
  // failure, the result is empty rather than one list per struct.
  std::vector<std::vector<GoField>> result(structs.size());
  const RunResult r = go("run ./cmd/readstructs");
  EXPECT_EQ(r.status, 0) << "go run ./cmd/readstructs:\n" << r.out << r.err;
  if (r.status != 0) return {};
  for (const std::string& line : splitOn(r.out, '\n')) {
    if (line.empty()) continue;
    const std::vector<std::string> cells = splitOn(line, '\t');
    // There are nine cells, in the order of show's Printf: index, name, exported, json, column,
    // has-default, default, other names and problem.
    if (cells.size() != 9) {
      ADD_FAILURE() << "unexpected line from the reading program: " << line;
      continue;
    }
    GoField field;
    field.name = fromHex(cells[1]);
    field.exported = cells[2] == "true";
    field.json = fromHex(cells[3]);
    field.column = fromHex(cells[4]);
    // The default is set only when the tag had DEFAULT, so an empty DEFAULT value gives "" rather
    // than nullopt.
    if (cells[5] == "true") field.default_value = fromHex(cells[6]);
    const std::string others = fromHex(cells[7]);
    if (!others.empty()) field.other_settings = splitOn(others, ',');
    field.tag_error = fromHex(cells[8]);
    result.at(std::stoul(cells[0])).push_back(std::move(field));
  }
  return result;
}

// Only a line that starts exactly with "type " and ends exactly with " struct {" counts. "type
// UserInfo struct {" has 22 characters, and substr(5, 8) gives "UserInfo".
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
