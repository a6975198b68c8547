// The model files that the rest of a run expects to write, so that a table
// is judged against its package as the run will leave it: a file that a
// later table rewrites stops declaring what it declares now.
#ifndef TABULON_RUN_PLANNED_WRITES_HPP_
#define TABULON_RUN_PLANNED_WRITES_HPP_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.hpp"

namespace tabulon {

// The key of the Go package that directory `dir` holds: "out/model",
// "./out/model" and "out//model/" are one package.
std::string packageKey(const std::string& dir);

class PlannedWrites {
 public:
  // Replaces the plan with the writes that remain once entry `item` starts:
  // its tables that `listed` (its table listing) holds and its filter picks,
  // in listing order, then the tables that the filters of the `later`
  // entries name, in order (their listings are not known yet, so an entry
  // without a filter, or whose texts checkEntry refuses, adds nothing).
  void expect(const ListItem& item, const std::vector<std::string>& listed,
              std::span<const ListItem> later, const Config& config);

  // Whether a table planned after `table`, one of the current entry's, writes
  // the model file of table `other` in the package `package_key` again: a
  // table with the snake-case name of `other`, which takes its file over.
  // False when `table` is not in the plan. Tables are asked about in plan
  // order (a table listed twice counts at its next place).
  bool rewrittenAfter(std::string_view table, std::string_view package_key,
                      std::string_view other) const;

 private:
  using Positions = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

  void plan(std::string_view package_key, std::string_view table, std::uint32_t position);

  // By the hash of a table of the current entry: its place in the plan.
  Positions position_of_table_;
  // By the hash of a package key and a snake-case name: the last place in
  // the plan that writes that file.
  Positions last_write_;
  // The place of the table asked about last.
  mutable std::uint32_t current_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_PLANNED_WRITES_HPP_
