// The model files of one run by Go package, so that the package they leave
// compiles: two tables never give it one file name (as Go compares file
// names) nor one package-level name twice.
#ifndef TABULON_RUN_DECLARED_NAMES_HPP_
#define TABULON_RUN_DECLARED_NAMES_HPP_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "error.hpp"
#include "model/model_style.hpp"
#include "run/package_files.hpp"
#include "run/planned_writes.hpp"

namespace tabulon {

class DeclaredNames {
 public:
  // Learns the tables the run will write from here on (see
  // PlannedWrites::expect): called when entry `item` starts, with its table
  // listing `listed` and the entries after it.
  void expect(const ListItem& item, const std::vector<std::string>& listed,
              std::span<const ListItem> later, const Config& config);

  // Fails when writing `path` (in directory `dir`) for `table`, with struct
  // `struct_name`, would leave the package with two files that Go takes for
  // one, or with a name declared twice, naming the earlier table:
  //   tables "ab_test" and "ab_test_model" both write out/model/ab_test_model.go
  //   tables "aς" and "aσ" give out/model the files aς.go and aσ.go, which
  //   Go refuses as a case-insensitive file name collision
  //   tables "a_b" and "a__b" both declare AB in out/model
  // The names are those a model file of `style` declares
  // (ModelStyle::declaredNames). A file written before is taken to declare a
  // name when a file of its struct would in any style, so a directory that
  // mixes styles may refuse a table too many, never let a name in twice.
  // Tables with one snake-case name share their file: the later one takes
  // it over. The names are judged against the package as the run will leave
  // it: a file that a later table of the plan takes over counts with the
  // names that table will declare (the table is named in the message), or
  // as it is when that table would be refused in the package as it stands;
  // a table whose own file a later table takes over is not judged when that
  // table declares the same names or would be let into the package as it
  // stands.
  [[nodiscard]] Result<void> check(const std::string& dir, const std::string& path,
                                   std::string_view table, const ModelStyle& style,
                                   std::string_view struct_name) const;

  // Records that `path` in `dir`, written for `table`, now declares the
  // names of struct `struct_name` (and no longer what it declared before).
  void record(const std::string& dir, const std::string& path, std::string_view table,
              std::string_view struct_name);

 private:
  // A name declared twice, and the table of the other declaration.
  struct Clash {
    std::string_view Table;
    std::string Name;
  };

  [[nodiscard]] Result<void> checkFileName(const PackageFiles& package, const std::string& dir,
                                           std::string_view file_name,
                                           std::string_view table) const;
  [[nodiscard]] Result<void> checkNames(const PackageFiles& package, const std::string& dir,
                                        std::string_view file_name, std::string_view table,
                                        const ModelStyle& style,
                                        std::string_view struct_name) const;

  // The first of `names` that a file of the package keyed `key` other than
  // the one keyed `file` declares too, in the package as the run leaves it
  // after the table at `place` in the plan (every file counts as it is when
  // it has none). With `judge_rewrites`, a file taken over later counts as
  // it is when the table taking it over would itself be refused now.
  [[nodiscard]] std::optional<Clash> clashIn(const PackageFiles& package, const std::string& key,
                                             std::uint64_t file, std::optional<std::uint32_t> place,
                                             std::span<const std::string> names,
                                             bool judge_rewrites) const;

  // By directory, normalized (packageKey).
  std::map<std::string, PackageFiles, std::less<>> by_dir_;
  PlannedWrites planned_;
};

}  // namespace tabulon

#endif  // TABULON_RUN_DECLARED_NAMES_HPP_
