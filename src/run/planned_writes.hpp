// The model files that the rest of a run expects to write, so that a table
// is judged against its package as the run will leave it: a file that a
// later table rewrites will declare that table's names instead of what it
// declares now.
#ifndef TABULON_RUN_PLANNED_WRITES_HPP_
#define TABULON_RUN_PLANNED_WRITES_HPP_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.hpp"
#include "model/model_style.hpp"
#include "model/template_data.hpp"

namespace tabulon {

// The key of the Go package that directory `dir` holds: "out/model",
// "./out/model" and "out//model/" are one package.
std::string packageKey(const std::string& dir);

// A table the plan writes later, and the names its model will declare.
struct PlannedModel {
  std::string_view Table;  // into the plan, until its next expect
  std::vector<std::string> Names;
};

class PlannedWrites {
 public:
  // Replaces the plan with the writes that remain once entry `item` starts:
  // its tables that `listed` (its table listing) holds and its filter picks,
  // in listing order, then the tables that the filters of the `later`
  // entries name, in order (their listings are not known yet, so an entry
  // without a filter, or whose texts checkEntry refuses, adds nothing).
  void expect(const ListItem& item, const std::vector<std::string>& listed,
              std::span<const ListItem> later, const Config& config);

  // The place in the plan of `table`, one of the current entry's; empty
  // when it is not in the plan. Tables are asked about in plan order (a
  // table listed twice counts at its next place).
  std::optional<std::uint32_t> placeOf(std::string_view table) const;

  // The table planned after place `place` that writes the model file of
  // table `other` in the package `package_key` last (a table with the
  // snake-case name of `other`, which takes its file over), with the names
  // its model will declare; empty when no later table writes that file.
  std::optional<PlannedModel> rewriteAfter(std::uint32_t place, std::string_view package_key,
                                           std::string_view other) const;

 private:
  using Positions = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

  // What the models of one entry's tables are rendered with.
  struct EntryModels {
    const ModelStyle* Style;
    ModelTarget Target;
  };
  // The last write of one file.
  struct Write {
    std::uint64_t Key;  // the hash of the package key and the snake-case name
    std::uint32_t Place;
    std::uint32_t Entry;  // in entries_
    std::string Table;
  };

  // By the hash of a table of the current entry: its place in the plan.
  Positions position_of_table_;
  std::vector<EntryModels> entries_;
  // By key: the last write of each file in the plan.
  std::vector<Write> last_write_;
  // The place of the table asked about last.
  mutable std::uint32_t current_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_PLANNED_WRITES_HPP_
