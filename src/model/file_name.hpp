// The name of a table's model file, chosen so that Go builds the file as
// part of its package on every system.
#ifndef TABULON_MODEL_FILE_NAME_HPP_
#define TABULON_MODEL_FILE_NAME_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

// toSnakeCase(table_name) + ".go", except where Go would leave that file out
// of the package:
//  - a stem that begins with an ASCII character other than a letter or a
//    digit gets an "x" in front: Go ignores a file that begins with "_" or
//    "." and refuses a package with one that begins with "$" or "-":
//    "_audit" gives "x_audit.go", "$user" gives "x$user.go";
//  - a stem that Go reads as a build constraint or a test file gets "_model"
//    after it: its part before the first ".", from its first "_" on, ends in
//    the word "test" or in a GOOS or GOARCH word, or the whole stem ends in
//    "_test". "maintenances_windows" gives "maintenances_windows_model.go",
//    "ab_test" gives "ab_test_model.go", "a_linux.b" gives
//    "a_linux_model.b.go". The "_model" goes before the first "." when the
//    part before it is what Go reads.
// Fails for a table whose stem is empty (table "" gives no file name) or
// holds a "/" or a NUL byte, which would make it a path rather than a file
// name: table "a/b" gives a file name holding a "/" or NUL
[[nodiscard]] Result<std::string> modelFileName(std::string_view table_name);

// `file_name` in the form in which the go command compares the file names of
// one package: two names with one fold are a "case-insensitive file name
// collision", which it refuses to build. Every code point is replaced by its
// simple case folding, so "aς.go" and "aΣ.go" fold alike, as do "k.go"
// and the name of U+212A Kelvin sign and ".go"; an ill-formed byte folds as U+FFFD, as Go reads it.
std::string goFileNameFold(std::string_view file_name);

}  // namespace tabulon

#endif  // TABULON_MODEL_FILE_NAME_HPP_
