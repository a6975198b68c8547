// The package-level names that the model files of one run declare, so that
// two tables never give one Go package the same name twice.
#ifndef TABULON_RUN_DECLARED_NAMES_HPP_
#define TABULON_RUN_DECLARED_NAMES_HPP_

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "error.hpp"
#include "model/model_style.hpp"
#include "run/package_files.hpp"

namespace tabulon {

class DeclaredNames {
 public:
  // Fails when a file other than `path` in directory `dir` declares one of
  // the names that a model file of `style` whose struct is `struct_name`
  // declares (ModelStyle::declaredNames): tables "a_b" and "a__b" both
  // declare AB in out/model. A file written before is taken to declare a
  // name when a file of its struct would in any style, so a directory that
  // mixes styles may refuse a table too many, never let a name in twice.
  [[nodiscard]] Result<void> check(const std::string& dir, const std::string& path,
                                   std::string_view table, const ModelStyle& style,
                                   std::string_view struct_name) const;

  // Records that `path` in `dir`, written for `table`, now declares the
  // names of struct `struct_name` (and no longer what it declared before).
  void record(const std::string& dir, const std::string& path, std::string_view table,
              std::string_view struct_name);

 private:
  // By directory, normalized.
  std::map<std::string, PackageFiles, std::less<>> by_dir_;
};

}  // namespace tabulon

#endif  // TABULON_RUN_DECLARED_NAMES_HPP_
