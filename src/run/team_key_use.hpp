// Which keys of the idiomatic style's options that select tables or
// columns ("types", "rename", "exclude") the run found something for, so
// that a key that matches nothing (a mistyped name, a dropped table) is
// told rather than silently doing nothing.
#ifndef TABULON_RUN_TEAM_KEY_USE_HPP_
#define TABULON_RUN_TEAM_KEY_USE_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

class TeamKeyUse {
 public:
  explicit TeamKeyUse(const Config& config);

  // Entry `index` starts: of its listing `listed`, it picks `picked_count`.
  void entryListed(std::size_t index, const std::vector<std::string>& listed,
                   std::size_t picked_count);
  // A picked table of the current entry whose columns were read.
  void tableRead(std::string_view table, const TableDescription& description);
  // The current entry is over; its keys count as looked for only when every
  // picked table was read.
  void entryDone();

  // The keys that matched nothing, the top level's first, then each
  // entry's, each as
  // "db_list[1].types: \"orders.price\" matches no column" (without the
  // "db_list[1]." for a top-level key). A top-level key is told only when
  // it matched nothing in any entry that takes it, and a key only when
  // every entry that takes it was read to the end.
  std::vector<std::string> unmatched() const;

 private:
  enum class Kind { kTypes, kRename, kExclude };
  // One key of one place of the document.
  struct Slot {
    std::string Key;
    bool Matched = false;
  };
  // The keys of one of the three members at one place.
  struct Group {
    std::optional<std::size_t> Entry;  // empty: the top level
    Kind What;
    std::vector<Slot> Slots;
    std::size_t Takers = 0;    // idiomatic entries that take the group
    std::size_t Finished = 0;  // of them, those read to the end
  };

  Group* groupOf(std::size_t entry, Kind what);

  std::vector<Group> groups_;
  std::vector<Group*> current_;  // the groups in force for the current entry
  std::size_t picked_ = 0;
  std::size_t read_ = 0;
  const Config& config_;
};

}  // namespace tabulon

#endif  // TABULON_RUN_TEAM_KEY_USE_HPP_
