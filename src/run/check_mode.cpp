#include "run/check_mode.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "config/entry_check.hpp"
#include "model/model_style.hpp"
#include "output/path_error.hpp"
#include "run/console.hpp"
#include "run/database_name.hpp"
#include "run/run_loop.hpp"
#include "run/run_report.hpp"
#include "run/stale_files.hpp"
#include "run/unified_diff.hpp"

namespace tabulon {
namespace {

// A changed file larger than this gets no diff: the edit script of two
// large, different texts takes long, and nobody reads it.
constexpr std::size_t kMaxDiffBytes = 1 << 20;

// What check mode finds for a model file, in the order of the summary line.
// A leftover temporary file is counted as stale.
enum class Verdict { kCurrent, kChanged, kMissing, kStale, kLeftover };
constexpr std::string_view kVerdictNames[] = {"current", "changed", "missing", "stale"};
constexpr std::string_view kLeftoverName = "leftover";

// Check mode's output, written only here: a line per file that is not
// current ("changed out/model/users.go"), warnings, and the summary line
// "check: <n> current, <n> changed, <n> missing, <n> stale, <n> failed".
class CheckReport {
 public:
  explicit CheckReport(Console& console) : console_(console) {}

  void file(Verdict verdict, const std::string& path) {
    const bool leftover = verdict == Verdict::kLeftover;
    const auto index = static_cast<std::size_t>(leftover ? Verdict::kStale : verdict);
    ++counts_[index];
    if (verdict != Verdict::kCurrent) {
      console_.print(std::string(leftover ? kLeftoverName : kVerdictNames[index]) + " " + path +
                     "\n");
    }
  }

  // Passes the run's output through, e.g. the diff after a "changed" line.
  void text(std::string_view text) { console_.print(text); }

  void warning(std::string_view what) { console_.print("warning: " + std::string(what) + "\n"); }
  void configWarning(std::string_view what) { warning("tabulon.json: " + std::string(what)); }

  // Logs a failure (of a table, a listing, a directory or a file) on
  // standard error, as the run does, and counts it.
  void failure(std::string_view line) {
    ++failed_;
    console_.log(line);
  }

  // A warning of the connection layer, passed on as the run does.
  void connectionWarning(std::string_view message) { console_.warn(message); }

  // Prints the summary line and gives the exit status.
  int finish() {
    // Appended piece by piece: GCC 12 at -O3 misreads " " + text as an
    // overlapping copy.
    std::string line = "check:";
    for (std::size_t i = 0; i < std::size(kVerdictNames); ++i) {
      line.append(" ").append(std::to_string(counts_[i])).append(" ");
      line.append(kVerdictNames[i]).append(",");
    }
    line.append(" ").append(std::to_string(failed_)).append(" failed\n");
    console_.print(line);
    if (failed_ > 0) return kCheckFailed;
    if (counts_[1] + counts_[2] + counts_[3] > 0) return kCheckDrift;
    return kCheckCurrent;
  }

 private:
  Console& console_;
  std::size_t counts_[std::size(kVerdictNames)] = {};
  std::size_t failed_ = 0;
};

// One model file and what the run would leave in it.
struct Target {
  std::string path;  // as the first table that writes it names it
  std::string model;
  Verdict verdict;
};

// Compares each model with the file on `disk` instead of writing it. A
// later table writing the same file replaces the earlier one's model, as in
// the run. The file is opened as the run opens it, so a link or anything but
// a regular file fails the table with the run's message.
class ComparingFileStore final : public FileStore {
 public:
  explicit ComparingFileStore(FileStore& disk) : disk_(disk) {}

  // Creates nothing, but fails where the run would: when `dir`, or a
  // directory on its way, exists as something else.
  Result<void> createDirectories(const std::string& dir) override {
    const PathStatus status = disk_.status(dir);
    if ((status.Errno == 0 && !status.IsDirectory) || status.Errno == ENOTDIR) {
      return std::unexpected(pathError("mkdir", dir, ENOTDIR));
    }
    return {};
  }

  Result<void> writeFile(const std::string& path, std::string_view bytes) override {
    // One byte more than the model tells a longer file from an equal one.
    auto disk = disk_.readHead(path, bytes.size() + 1);
    if (!disk) return std::unexpected(disk.error());
    const Verdict verdict =
        !*disk ? Verdict::kMissing : (**disk == bytes ? Verdict::kCurrent : Verdict::kChanged);
    const auto [at, added] = index_.try_emplace(normalPath(path), targets.size());
    if (added) {
      targets.push_back({path, std::string(bytes), verdict});
    } else {
      targets[at->second].model = bytes;
      targets[at->second].verdict = verdict;
    }
    return {};
  }

  Result<std::optional<std::string>> readHead(const std::string& path, std::size_t limit) override {
    return disk_.readHead(path, limit);
  }
  PathStatus status(const std::string& path) override { return disk_.status(path); }
  Result<std::vector<std::string>> listGoFiles(const std::string& dir) override {
    return disk_.listGoFiles(dir);
  }
  Result<std::vector<std::string>> listTemporaryFiles(const std::string& dir) override {
    return disk_.listTemporaryFiles(dir);
  }
  // Check mode removes nothing.
  Result<void> removeFile(const std::string& path) override {
    return fail("remove " + path + ": check mode removes nothing");
  }

  std::vector<Target> targets;  // in the order the run first writes them

 private:
  FileStore& disk_;
  std::map<std::string, std::size_t> index_;
};

std::string entryName(std::size_t index) { return "db_list[" + std::to_string(index) + "]"; }

// The bytes of the file at `path` for a diff, or a line that says why
// there is no diff (std::nullopt when the file is gone since it was
// compared; the run will tell).
std::optional<std::string> diffable(const std::string& path, FileStore& disk, std::string& why) {
  auto read = disk.readHead(path, kMaxDiffBytes + 1);
  if (!read || !*read) return std::nullopt;
  if ((*read)->size() > kMaxDiffBytes) {
    why = "(no diff: " + path + " is larger than " + std::to_string(kMaxDiffBytes) + " bytes)\n";
    return std::nullopt;
  }
  return std::move(**read);
}

// The unified diff that brings the file at `target.path` to its model: of
// the file against the model when it changed, from /dev/null when it is
// missing; or a line that says why there is none.
std::string diffOf(const Target& target, FileStore& disk) {
  if (target.verdict == Verdict::kMissing) {
    return unifiedDiff("", target.model, "/dev/null", target.path);
  }
  std::string why;
  const auto bytes = diffable(target.path, disk, why);
  if (!bytes) return why;
  return unifiedDiff(*bytes, target.model, target.path, target.path + " (generated)");
}

// The diff that deletes the stale model file at `path`.
std::string deletionDiff(const std::string& path, FileStore& disk) {
  std::string why;
  const auto bytes = diffable(path, disk, why);
  if (!bytes) return why;
  return unifiedDiff(*bytes, "", path, "/dev/null");
}

struct Producer {
  std::size_t entry;
  std::string table;
};

// What the run tells, kept for the report after it: which tables write
// each model file (by normalised path), the directories of the entries
// that were listed, and the filter names that picked nothing. Failures and
// warnings go to the report as they happen, as in the run.
class CheckObserver final : public RunObserver {
 public:
  explicit CheckObserver(CheckReport& report) : report_(report) {}

  void entryListed(const EntryListed& event) override {
    dirs.insert(event.Directory);
    listed.insert(event.EntryIndex);
    // The files of excluded tables are never stale.
    for (std::string_view table : event.ExcludedTables) {
      if (auto path = modelFilePath(event.Directory, table)) kept.insert(normalPath(*path));
    }
    for (const std::string& wanted : event.Entry.Table) {
      if (std::ranges::find(event.PickedTables, wanted) == event.PickedTables.end() &&
          std::ranges::find(event.ExcludedTables, wanted) == event.ExcludedTables.end()) {
        unmatched.push_back(entryName(event.EntryIndex) + ".table: \"" + wanted +
                            "\" matches no table");
      }
    }
  }

  void tableWritten(const TableWritten& event) override {
    produced(event.EntryIndex, event.Table, event.Path);
  }

  void tableFailed(const TableFailed& event) override {
    report_.failure(tableFailureLine(event.Table, event.Reason));
    if (event.Path) produced(event.EntryIndex, event.Table, *event.Path);
  }

  void entryFailed(const EntryFailed& event) override { report_.failure(entryFailureLine(event)); }

  void connectionWarning(std::string_view message) override { report_.connectionWarning(message); }
  void configWarning(std::string_view what) override { unmatched.emplace_back(what); }

  std::map<std::string, std::vector<Producer>> producers;
  std::set<std::string> dirs;
  std::set<std::size_t> listed;
  std::vector<std::string> unmatched;  // the configuration warnings, in order
  std::set<std::string> kept;          // the files of excluded tables

 private:
  void produced(std::size_t entry, std::string_view table, std::string_view path) {
    producers[normalPath(std::string(path))].push_back({entry, std::string(table)});
  }

  CheckReport& report_;
};

void warnAboutUnknownKeys(const std::vector<UnknownKey>& unknown_keys, CheckReport& report) {
  for (const UnknownKey& key : unknown_keys) {
    std::string what = "unknown key " + key.path;
    if (!key.suggestion.empty()) what += " (did you mean " + key.suggestion + "?)";
    report.configWarning(what);
  }
}

void warnAboutDatabaseNames(const Config& config, CheckReport& report) {
  for (const std::string& what : databaseNameMismatches(config)) report.configWarning(what);
}

void reportTargets(const std::vector<Target>& targets, const CheckOptions& options, FileStore& disk,
                   CheckReport& report) {
  for (const Target& target : targets) {
    report.file(target.verdict, target.path);
    if (target.verdict != Verdict::kCurrent && options.diff) report.text(diffOf(target, disk));
  }
}

void warnAboutSharedFiles(const CheckObserver& run, CheckReport& report) {
  for (const auto& [path, tables] : run.producers) {
    if (tables.size() < 2) continue;
    std::string what = path + " is written by " + std::to_string(tables.size()) + " tables:";
    for (std::size_t k = 0; k < tables.size(); ++k) {
      what += (k ? ", " : " ") + entryName(tables[k].entry) + " " + tables[k].table;
    }
    report.warning(what);
  }
}

// The model files in the entry directories that no table writes any more,
// and the temporary files interrupted writes left there. With --prune,
// those the run would remove, each followed with --diff by the diff that
// deletes it.
void reportStaleFiles(const Config& config, const CheckObserver& run, const CheckOptions& options,
                      FileStore& disk, CheckReport& report) {
  std::set<std::string> written;
  for (const auto& [path, tables] : run.producers) written.insert(path);
  written.insert(run.kept.begin(), run.kept.end());
  const auto dirs = options.prune ? prunableDirectories(config, run.listed) : run.dirs;
  for (const StaleFinding& found : findStaleFiles(dirs, written, disk)) {
    switch (found.kind) {
      case StaleFinding::Kind::kFailure:
        report.failure(found.text);
        break;
      case StaleFinding::Kind::kLeftover:
        report.file(Verdict::kLeftover, found.text);
        break;
      case StaleFinding::Kind::kModel:
        report.file(Verdict::kStale, found.text);
        if (options.prune && options.diff) report.text(deletionDiff(found.text, disk));
        break;
    }
  }
}

}  // namespace

int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 const CheckOptions& options, SchemaSource& schema, FileStore& disk,
                 Console& console) {
  CheckReport report(console);
  warnAboutUnknownKeys(unknown_keys, report);
  warnAboutDatabaseNames(config, report);

  ComparingFileStore files(disk);
  CheckObserver run(report);
  runEntries(config, schema, files, run, options.jobs);
  reportTargets(files.targets, options, disk, report);
  for (const std::string& what : run.unmatched) report.configWarning(what);
  warnAboutSharedFiles(run, report);
  reportStaleFiles(config, run, options, disk, report);
  return report.finish();
}

int runCheck(const CheckOptions& options, SchemaSource& schema, FileStore& disk, Console& console) {
  std::vector<UnknownKey> unknown_keys;
  auto config = loadConfig("./tabulon.json", &unknown_keys);
  if (!config) fatalStop(config.error().message, config.error().cause);
  return checkEntries(*config, unknown_keys, options, schema, disk, console);
}

}  // namespace tabulon
