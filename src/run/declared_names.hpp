// The package-level names that the model files of one run declare, so that
// two tables never give one Go package the same name twice.
#ifndef TABULON_RUN_DECLARED_NAMES_HPP_
#define TABULON_RUN_DECLARED_NAMES_HPP_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace tabulon {

class DeclaredNames {
 public:
  // Fails when a file other than `path` in directory `dir` declares one of
  // `names`: tables "a_b" and "a__b" both declare AB in out/model
  [[nodiscard]] Result<void> check(const std::string& dir, const std::string& path,
                                   std::string_view table,
                                   const std::vector<std::string>& names) const;

  // Records that `path` in `dir`, written for `table`, now declares `names`
  // (and no longer what it declared before).
  void record(const std::string& dir, const std::string& path, std::string_view table,
              const std::vector<std::string>& names);

 private:
  struct Owner {
    std::string path;
    std::string table;
  };
  // Directory to name to the file that declares it.
  std::map<std::string, std::map<std::string, Owner, std::less<>>> by_dir_;
};

}  // namespace tabulon

#endif  // TABULON_RUN_DECLARED_NAMES_HPP_
