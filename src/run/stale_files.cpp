/*
 * Finds the stale files of the entry directories and picks which directories may be pruned.
 * findStaleFiles checks each directory's ".go" files against the normalised paths written this
 * run, and keeps only those that a model style recognises from their first bytes. It also keeps
 * the temporary leftovers. A listing or reading failure becomes a kFailure finding rather than
 * ending the scan. prunableDirectories keeps only the directories of listed entries that no
 * unlisted entry also writes to.
 */
#include "run/stale_files.hpp"

#include <filesystem>

#include "config/entry_check.hpp"
#include "model/model_style.hpp"

namespace tabulon {

std::string normalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

std::vector<StaleFinding> findStaleFiles(const std::set<std::string>& dirs,
                                         const std::set<std::string>& written, FileStore& disk) {
  using Kind = StaleFinding::Kind;
  std::vector<StaleFinding> found;
  std::set<std::string> seen;
  for (const std::string& dir : dirs) {
    const auto go_files = disk.listGoFiles(dir);
    if (!go_files) {
      found.push_back(
          {Kind::kFailure, "Failed to list the entry directory: " + go_files.error().message});
      continue;
    }
    for (const std::string& file : *go_files) {
      const std::string key = normalPath(file);
      // `seen` keys on the normalised path, so a file reached through two differently spelled
      // entries of `dirs` is found once.
      if (written.contains(key) || !seen.insert(key).second) continue;
      const auto head = disk.readHead(file, modelRecognitionBytes());
      if (!head) {
        found.push_back({Kind::kFailure,
                         "Failed to read a file of the entry directory: " + head.error().message});
        continue;
      }
      // An empty optional from readHead is passed over without a finding.
      if (*head && recognisesModel(**head)) found.push_back({Kind::kModel, file});
    }
    const auto leftovers = disk.listTemporaryFiles(dir);
    if (!leftovers) {
      found.push_back(
          {Kind::kFailure, "Failed to list the entry directory: " + leftovers.error().message});
      continue;
    }
    for (const std::string& file : *leftovers) {
      if (seen.insert(normalPath(file)).second) found.push_back({Kind::kLeftover, file});
    }
  }
  return found;
}

std::set<std::string> prunableDirectories(const Config& config,
                                          const std::set<std::size_t>& listed) {
  std::set<std::string> dirs;
  std::set<std::string> unknown;
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const std::string dir = normalPath(entryDirectory(config.DbLisit[i], config));
    (listed.contains(i) ? dirs : unknown).insert(dir);
  }
  // A directory shared by a listed and an unlisted entry lands in both sets, so erasing afterwards
  // makes the order of entries irrelevant. For example, entry 0 (listed) and entry 1 (not listed)
  // both writing to "models" leave "models" unprunable.
  for (const std::string& dir : unknown) dirs.erase(dir);
  return dirs;
}

}  // namespace tabulon
