/*
 * Tracks, for the "types", "rename" and "exclude" keys at the top level and in each entry, whether
 * the run found a table or column they match, so that unmatched() can name the keys that matched
 * nothing. The constructor builds one group per member that is given, and counts the idiomatic
 * entries that will consult each group. For each entry the run then calls entryListed, then
 * tableRead for each picked table read, then entryDone, with current_ pointing into groups_. A
 * group is told only once all its takers finished, so an interrupted run never warns falsely.
 */
#include "run/team_key_use.hpp"

#include "config/entry_check.hpp"
#include "model/classic_style.hpp"
#include "model/team_key_match.hpp"
#include "model/type_override.hpp"
#include "run/run_loop.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// These are indexed by Kind: the order must stay kTypes, kRename, kExclude, because `what` is cast
// between the two.
constexpr std::string_view kMemberNames[] = {"types", "rename", "exclude"};

template <typename T, typename KeyOf>
std::vector<std::string> keysOf(const std::optional<std::vector<T>>& values, KeyOf key_of) {
  std::vector<std::string> keys;
  if (values) {
    for (const T& value : *values) keys.push_back(key_of(value));
  }
  return keys;
}

// The keys each member gives at one place of the document, if it gives it.
std::optional<std::vector<std::string>> givenKeys(const TeamKeys& keys, std::size_t what) {
  // An absent member gives nullopt and so forms no group, while an empty list gives a group with
  // no slots.
  switch (what) {
    case 0:
      if (!keys.Types) return std::nullopt;
      return keysOf(keys.Types, [](const TypeOverride& o) { return o.Key; });
    case 1:
      if (!keys.Renames) return std::nullopt;
      return keysOf(keys.Renames, [](const Rename& r) { return r.Key; });
    default:
      if (!keys.Exclude) return std::nullopt;
      return *keys.Exclude;
  }
}

// Whether the entry's models are of the idiomatic style, which the keys shape.
bool takesTeamKeys(const ListItem& item, const Config& config) {
  const std::string_view style = entryStyle(item, config);
  // An empty style, like the classic one, takes no keys.
  return !style.empty() && style != kClassicStyleName;
}

}  // namespace

TeamKeyUse::TeamKeyUse(const Config& config) : config_(config) {
  // The groups are made before any pointer into them is kept.
  const auto add = [&](std::optional<std::size_t> entry, const TeamKeys& keys) {
    for (std::size_t what = 0; what < std::size(kMemberNames); ++what) {
      auto given = givenKeys(keys, what);
      if (!given) continue;
      // Slots start unmatched, and Takers and Finished start at 0 and are counted afterwards.
      Group group{.Entry = entry, .What = static_cast<Kind>(what), .Slots = {}};
      for (std::string& key : *given) group.Slots.push_back({.Key = std::move(key)});
      groups_.push_back(std::move(group));
    }
  };
  add(std::nullopt, config.Team);
  // The top-level groups are added first, which is why unmatched() lists them first.
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) add(i, config.DbLisit[i].Team);
  // Every idiomatic entry takes its groups from the start: one the run never
  // reaches leaves them unfinished.
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    if (!takesTeamKeys(config.DbLisit[i], config)) continue;
    for (const Kind what : {Kind::kTypes, Kind::kRename, Kind::kExclude}) {
      // groupOf falls back to the top-level group when an entry has no member of its own. For
      // example, two idiomatic entries without their own "types" give the top-level types group
      // Takers 2.
      if (Group* group = groupOf(i, what)) ++group->Takers;
    }
  }
}

// An entry's own group wins over the top level's. groups_ never grows after the constructor, so
// the pointers handed out stay valid.
TeamKeyUse::Group* TeamKeyUse::groupOf(std::size_t entry, Kind what) {
  for (Group& group : groups_) {
    if (group.Entry == entry && group.What == what) return &group;
  }
  for (Group& group : groups_) {
    if (!group.Entry && group.What == what) return &group;
  }
  return nullptr;
}

void TeamKeyUse::entryListed(std::size_t index, const std::vector<std::string>& listed,
                             std::size_t picked_count) {
  // This is reset on each entry, so an earlier entry that never reached entryDone leaves no group
  // in force and is never counted finished.
  current_.clear();
  picked_ = picked_count;
  read_ = 0;
  const ListItem& item = config_.DbLisit[index];
  // A non-idiomatic entry leaves current_ empty, so its tableRead and entryDone calls change no
  // group.
  if (!takesTeamKeys(item, config_)) return;
  for (const Kind what : {Kind::kTypes, Kind::kRename, Kind::kExclude}) {
    if (Group* group = groupOf(index, what)) current_.push_back(group);
  }
  for (Group* group : current_) {
    if (group->What == Kind::kTypes) continue;
    // Table keys: a rename of a table the entry picks, a pattern of a table
    // its filter picks (and the pattern then leaves out).
    for (const std::string& table : listed) {
      // An empty Table list takes every listed table.
      const bool filtered_in = item.Table.empty() || IsInSlice(item.Table, table);
      if (!filtered_in) continue;
      for (Slot& slot : group->Slots) {
        // Column keys wait for tableRead, and a slot matched once stays matched for every later
        // entry.
        if (slot.Matched || isColumnKey(slot.Key)) continue;
        // An exclude key matches as a table pattern on any table the filter takes. A rename key
        // matches only its exact table name, and only when the entry picks that table.
        slot.Matched = group->What == Kind::kExclude
                           ? tablePatternMatches(slot.Key, table)
                           : slot.Key == table && entryPicks(item, config_, table);
      }
    }
  }
}

void TeamKeyUse::tableRead(std::string_view table, const TableDescription& description) {
  ++read_;
  for (Group* group : current_) {
    for (Slot& slot : group->Slots) {
      if (slot.Matched) continue;
      const bool types = group->What == Kind::kTypes;
      // Types keys always match columns, while the rename and exclude keys that name tables were
      // settled in entryListed.
      if (!types && !isColumnKey(slot.Key)) continue;
      for (const ColumnInfo& col : description.Columns) {
        if (types ? overrideMatches(slot.Key, table, col)
                  : columnKeyMatches(slot.Key, table, col.ColumnName)) {
          slot.Matched = true;
          break;
        }
      }
    }
  }
}

void TeamKeyUse::entryDone() {
  // For example, 5 tables picked but only 4 read (one failed) leaves Finished unchanged, so those
  // groups stay untold.
  if (read_ == picked_) {
    for (Group* group : current_) ++group->Finished;
  }
  current_.clear();
}

std::vector<std::string> TeamKeyUse::unmatched() const {
  std::vector<std::string> lines;
  for (const Group& group : groups_) {
    // A group with no takers is consulted by no idiomatic entry, so its keys are never told.
    if (group.Takers == 0 || group.Finished < group.Takers) continue;
    std::string member;
    // Top-level groups get no "db_list[i]." prefix.
    if (group.Entry) member = "db_list[" + std::to_string(*group.Entry) + "].";
    member += kMemberNames[static_cast<std::size_t>(group.What)];
    for (const Slot& slot : group.Slots) {
      if (slot.Matched) continue;
      const bool column = group.What == Kind::kTypes || isColumnKey(slot.Key);
      lines.push_back(member + ": " + quoteText(slot.Key) + " matches no " +
                      (column ? "column" : "table"));
    }
  }
  return lines;
}

}  // namespace tabulon
