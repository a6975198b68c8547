#include "run/planned_writes.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "config/entry_check.hpp"
#include "model/model_style.hpp"
#include "model/names.hpp"

namespace tabulon {
namespace {

std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The key of one model file: its package and the snake-case name of its
// table, from which its file name derives. Two keys are taken for one when
// their 64-bit hashes agree, which for two different keys is a chance of one
// in 2^64.
std::uint64_t writeKey(std::string_view package_key, std::string_view table) {
  std::string key(package_key);
  key += '\0';
  key += toSnakeCase(table);
  return hashOf(key);
}

// Sorts `positions` by key and keeps, for each key, the greatest position.
void keepLastOfEach(std::vector<std::pair<std::uint64_t, std::uint32_t>>& positions) {
  std::ranges::sort(positions);
  // Of equal keys the last one holds the greatest position.
  auto kept = positions.begin();
  for (auto it = positions.begin(); it != positions.end(); ++it) {
    if (std::next(it) != positions.end() && std::next(it)->first == it->first) continue;
    *kept++ = *it;
  }
  positions.erase(kept, positions.end());
}

}  // namespace

std::string packageKey(const std::string& dir) {
  return std::filesystem::path(dir).lexically_normal().string();
}

void PlannedWrites::plan(std::string_view package_key, std::string_view table,
                         std::uint32_t position) {
  last_write_.emplace_back(writeKey(package_key, table), position);
}

void PlannedWrites::expect(const ListItem& item, const std::vector<std::string>& listed,
                           std::span<const ListItem> later, const Config& config) {
  position_of_table_.clear();
  last_write_.clear();
  current_ = 0;
  std::uint32_t position = 0;
  const std::string key = packageKey(entryDirectory(item, config));
  for (const std::string& table : listed) {
    if (!entryPicks(item, config, table)) continue;
    position_of_table_.emplace_back(hashOf(table), position);
    plan(key, table, position++);
  }
  for (const ListItem& next : later) {
    if (!checkEntry(next, config) || !findModelStyle(entryStyle(next, config))) continue;
    const std::string next_key = packageKey(entryDirectory(next, config));
    for (const std::string& table : next.Table) {
      if (entryPicks(next, config, table)) plan(next_key, table, position++);
    }
  }
  std::ranges::sort(position_of_table_);
  keepLastOfEach(last_write_);
}

bool PlannedWrites::rewrittenAfter(std::string_view table, std::string_view package_key,
                                   std::string_view other) const {
  // Tables are judged in plan order, so the place of `table` is its first
  // one from the place judged last on.
  const auto now = std::ranges::lower_bound(position_of_table_, std::pair(hashOf(table), current_));
  if (now == position_of_table_.end() || now->first != hashOf(table)) return false;
  current_ = now->second;
  const std::uint64_t write = writeKey(package_key, other);
  const auto last = std::ranges::lower_bound(last_write_, std::pair(write, std::uint32_t{0}));
  return last != last_write_.end() && last->first == write && last->second > current_;
}

}  // namespace tabulon
