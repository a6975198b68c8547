#include "run/planned_writes.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "config/entry_check.hpp"
#include "model/model_style.hpp"
#include "model/names.hpp"
#include "run/process_table.hpp"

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

}  // namespace

std::string packageKey(const std::string& dir) {
  return std::filesystem::path(dir).lexically_normal().string();
}

void PlannedWrites::expect(const ListItem& item, const std::vector<std::string>& listed,
                           std::span<const ListItem> later, const Config& config) {
  position_of_table_.clear();
  last_write_.clear();
  entries_.clear();
  current_ = 0;
  std::uint32_t position = 0;
  const auto plan = [&](std::string_view package_key, std::string_view table) {
    last_write_.push_back(Write{.Key = writeKey(package_key, table),
                                .Place = position++,
                                .Entry = static_cast<std::uint32_t>(entries_.size() - 1),
                                .Table = std::string(table)});
  };
  if (const ModelStyle* style = findModelStyle(entryStyle(item, config))) {
    entries_.push_back({style, entryModelTarget(item, config, nullptr)});
    const std::string key = packageKey(entryDirectory(item, config));
    for (const std::string& table : listed) {
      if (!entryPicks(item, config, table)) continue;
      position_of_table_.emplace_back(hashOf(table), position);
      plan(key, table);
    }
  }
  for (const ListItem& next : later) {
    const ModelStyle* style = findModelStyle(entryStyle(next, config));
    if (!checkEntry(next, config) || !style) continue;
    entries_.push_back({style, entryModelTarget(next, config, nullptr)});
    const std::string next_key = packageKey(entryDirectory(next, config));
    for (const std::string& table : next.Table) {
      if (entryPicks(next, config, table)) plan(next_key, table);
    }
  }
  std::ranges::sort(position_of_table_);
  // Of the writes of one file, only the last one is kept.
  std::ranges::sort(last_write_, {}, [](const Write& w) { return std::pair(w.Key, w.Place); });
  const auto removed = std::ranges::unique(last_write_.rbegin(), last_write_.rend(), {},
                                           [](const Write& w) { return w.Key; });
  last_write_.erase(last_write_.begin(), removed.begin().base());
}

std::optional<std::uint32_t> PlannedWrites::placeOf(std::string_view table) const {
  // Tables are judged in plan order, so the place of `table` is its first
  // one from the place judged last on.
  const auto now = std::ranges::lower_bound(position_of_table_, std::pair(hashOf(table), current_));
  if (now == position_of_table_.end() || now->first != hashOf(table)) return std::nullopt;
  current_ = now->second;
  return current_;
}

std::optional<PlannedModel> PlannedWrites::rewriteAfter(std::uint32_t place,
                                                        std::string_view package_key,
                                                        std::string_view other) const {
  const std::uint64_t write = writeKey(package_key, other);
  const auto last = std::ranges::lower_bound(last_write_, write, {}, &Write::Key);
  if (last == last_write_.end() || last->Key != write || last->Place <= place) return std::nullopt;
  const EntryModels& models = entries_[last->Entry];
  return PlannedModel{
      .Table = last->Table,
      .Names = models.Style->declaredNames(models.Style->structNameOf(last->Table, models.Target))};
}

}  // namespace tabulon
