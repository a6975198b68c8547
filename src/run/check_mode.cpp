#include "run/check_mode.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include "link/link.hpp"
#include "model/model_style.hpp"
#include "output/path_error.hpp"
#include "output/regular_file.hpp"
#include "run/console.hpp"
#include "run/entry_check.hpp"
#include "run/run_loop.hpp"
#include "run/system_ports.hpp"
#include "run/unified_diff.hpp"

namespace tabulon {
namespace {

// A changed file larger than this gets no diff: the edit script of two
// large, different texts takes long, and nobody reads it.
constexpr std::size_t kMaxDiffBytes = 1 << 20;

std::string normalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// What check mode finds for a model file, in the order of the summary line.
enum class Verdict { kCurrent, kChanged, kMissing, kStale };
constexpr std::string_view kVerdictNames[] = {"current", "changed", "missing", "stale"};

// Check mode's output, written only here: a line per file that is not
// current ("changed out/model/users.go"), warnings, and the summary line
// "check: <n> current, <n> changed, <n> missing, <n> stale, <n> failed".
class CheckReport {
 public:
  explicit CheckReport(Console& console) : console_(console) {}

  void file(Verdict verdict, const std::string& path) {
    const auto index = static_cast<std::size_t>(verdict);
    ++counts_[index];
    if (verdict != Verdict::kCurrent) {
      console_.print(std::string(kVerdictNames[index]) + " " + path + "\n");
    }
  }

  // Passes the run's output through, e.g. the diff after a "changed" line.
  void text(std::string_view text) { console_.print(text); }

  void warning(std::string_view what) { console_.print("warning: " + std::string(what) + "\n"); }
  void configWarning(std::string_view what) { warning("tabulon.json: " + std::string(what)); }

  // Prints the summary line and gives the exit status.
  int finish(bool run_failed, std::size_t failed) {
    // Appended piece by piece: GCC 12 at -O3 misreads " " + text as an
    // overlapping copy.
    std::string line = "check:";
    for (std::size_t i = 0; i < std::size(kVerdictNames); ++i) {
      line.append(" ").append(std::to_string(counts_[i])).append(" ");
      line.append(kVerdictNames[i]).append(",");
    }
    line.append(" ").append(std::to_string(failed)).append(" failed\n");
    console_.print(line);
    if (run_failed || failed > 0) return kCheckFailed;
    if (counts_[1] + counts_[2] + counts_[3] > 0) return kCheckDrift;
    return kCheckCurrent;
  }

 private:
  Console& console_;
  std::size_t counts_[std::size(kVerdictNames)] = {};
};

// One model file and what the run would leave in it.
struct Target {
  std::string path;  // as the first table that writes it names it
  std::string model;
  Verdict verdict;
};

// Compares each model with the file on disk instead of writing it. A later
// table writing the same file replaces the earlier one's model, as in the
// run. The file is opened as the run opens it, so a link or anything but a
// regular file fails the table with the run's message.
class ComparingFileStore final : public FileStore {
 public:
  // Creates nothing, but fails where the run would: when `dir`, or a
  // directory on its way, exists as something else.
  Result<void> createDirectories(const std::string& dir) override {
    struct stat st;
    const bool exists = ::stat(dir.c_str(), &st) == 0;
    if ((exists && !S_ISDIR(st.st_mode)) || (!exists && errno == ENOTDIR)) {
      return std::unexpected(pathError("mkdir", dir, ENOTDIR));
    }
    return {};
  }

  Result<void> writeFile(const std::string& path, std::string_view bytes) override {
    // One byte more than the model tells a longer file from an equal one.
    auto disk = readFileHead(path, bytes.size() + 1);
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

  std::vector<Target> targets;  // in the order the run first writes them

 private:
  std::map<std::string, std::size_t> index_;
};

// Keeps each successful table listing. The run lists the entries in order
// and stops at the first failure, so listing i belongs to entry i.
class RecordingSchemaSource final : public SchemaSource {
 public:
  explicit RecordingSchemaSource(SchemaSource& inner) : inner_(inner) {}

  Result<std::vector<std::string>> getTables(std::string_view link) override {
    auto tables = inner_.getTables(link);
    if (tables) listings.push_back(*tables);
    return tables;
  }

  Result<std::unique_ptr<TableHandle>> openTable(std::string_view link) override {
    return inner_.openTable(link);
  }

  Result<std::unique_ptr<ColumnReader>> openReader(std::string_view link,
                                                   WarningSink& warnings) override {
    return inner_.openReader(link, warnings);
  }

  std::vector<std::vector<std::string>> listings;

 private:
  SchemaSource& inner_;
};

// Passes failure lines on and counts them; drops the run's success lines,
// since nothing is generated.
class CheckConsole final : public Console {
 public:
  explicit CheckConsole(Console& inner) : inner_(inner) {}
  void print(std::string_view) override {}
  void log(std::string_view message) override {
    ++failed;
    inner_.log(message);
  }
  void warn(std::string_view message) override { inner_.warn(message); }

  std::size_t failed = 0;

 private:
  Console& inner_;
};

std::string entryName(std::size_t index) { return "db_list[" + std::to_string(index) + "]"; }

// Whether `bytes` start like a model file that tabulon writes, in any style.
bool looksLikeModel(std::string_view bytes) {
  return std::ranges::any_of(modelStyles(),
                             [&](const ModelStyle* style) { return style->recognises(bytes); });
}

// The regular ".go" files directly in `dir`, sorted by name. A directory
// that does not exist holds none; one that cannot be listed fails.
Result<std::vector<std::string>> goFilesIn(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    // A link or a FIFO is nothing tabulon wrote, and reading it could block.
    std::error_code type_ec;
    if (path.extension() == ".go" &&
        it->symlink_status(type_ec).type() == std::filesystem::file_type::regular) {
      files.push_back(path.string());
    }
  }
  if (ec && ec.value() != ENOENT && ec.value() != ENOTDIR) {
    return std::unexpected(pathError("open", dir, ec.value()));
  }
  std::ranges::sort(files);
  return files;
}

// The unified diff of the file at `path` against `model`, or a line that
// says why there is none.
std::string diffOf(const Target& target) {
  auto disk = readFileHead(target.path, kMaxDiffBytes + 1);
  if (!disk || !*disk) return "";  // changed since it was compared; the run will tell
  if ((*disk)->size() > kMaxDiffBytes) {
    return "(no diff: " + target.path + " is larger than " + std::to_string(kMaxDiffBytes) +
           " bytes)\n";
  }
  return unifiedDiff(**disk, target.model, target.path, target.path + " (generated)");
}

struct Producer {
  std::size_t entry;
  std::string table;
};

// Which tables write each model file (by normalised path), and the
// directories of the entries that were listed.
struct Production {
  std::map<std::string, std::vector<Producer>> producers;
  std::set<std::string> dirs;
};

void warnAboutUnknownKeys(const std::vector<UnknownKey>& unknown_keys, CheckReport& report) {
  for (const UnknownKey& key : unknown_keys) {
    std::string what = "unknown key " + key.path;
    if (!key.suggestion.empty()) what += " (did you mean " + key.suggestion + "?)";
    report.configWarning(what);
  }
}

void warnAboutDatabaseNames(const Config& config, CheckReport& report) {
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    const auto text = entryLink(item);
    if (!text) continue;  // the listing will fail and say why
    const auto link = parseLink(*text);
    if (!link || link->DatabaseName == item.DBName) continue;
    // A mistyped link can put a part of its password in the database name;
    // the parser says how messages show it then.
    report.configWarning(entryName(i) + ".db_name \"" + item.DBName +
                         "\" differs from the database \"" +
                         link->shown.database.value_or(link->DatabaseName) + "\" of its link");
  }
}

void reportTargets(const std::vector<Target>& targets, const CheckOptions& options,
                   CheckReport& report) {
  for (const Target& target : targets) {
    report.file(target.verdict, target.path);
    if (target.verdict == Verdict::kChanged && options.diff) report.text(diffOf(target));
  }
}

// What each listed entry's picked tables write; warns about the filter
// names that picked nothing.
Production collectProduction(const Config& config, const RecordingSchemaSource& recording,
                             CheckReport& report) {
  Production production;
  for (std::size_t i = 0; i < recording.listings.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    const auto& listing = recording.listings[i];
    const std::string dir = entryDirectory(item, config);
    production.dirs.insert(dir);
    for (const std::string& name : listing) {
      if (!item.Table.empty() && !IsInSlice(item.Table, name)) continue;
      // A table without a file name has failed in the run already.
      if (const auto path = modelFilePath(dir, name)) {
        production.producers[normalPath(*path)].push_back({i, name});
      }
    }
    for (const std::string& wanted : item.Table) {
      if (!IsInSlice(listing, wanted)) {
        report.configWarning(entryName(i) + ".table: \"" + wanted + "\" matches no table");
      }
    }
  }
  return production;
}

void warnAboutSharedFiles(const Production& production, CheckReport& report) {
  for (const auto& [path, tables] : production.producers) {
    if (tables.size() < 2) continue;
    std::string what = path + " is written by " + std::to_string(tables.size()) + " tables:";
    for (std::size_t k = 0; k < tables.size(); ++k) {
      what += (k ? ", " : " ") + entryName(tables[k].entry) + " " + tables[k].table;
    }
    report.warning(what);
  }
}

// The model files in the entry directories that no table writes any more.
void reportStaleFiles(const Production& production, CheckConsole& check_console,
                      CheckReport& report) {
  std::set<std::string> seen;
  for (const std::string& dir : production.dirs) {
    const auto go_files = goFilesIn(dir);
    if (!go_files) {
      check_console.log("Failed to list the entry directory: " + go_files.error().message);
      continue;
    }
    for (const std::string& file : *go_files) {
      const std::string key = normalPath(file);
      if (production.producers.contains(key) || !seen.insert(key).second) continue;
      const auto head = readFileHead(file, modelRecognitionBytes());
      if (!head) {
        check_console.log("Failed to read a file of the entry directory: " + head.error().message);
        continue;
      }
      if (*head && looksLikeModel(**head)) report.file(Verdict::kStale, file);
    }
  }
}

}  // namespace

int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 const CheckOptions& options, SchemaSource& schema, Console& console) {
  CheckReport report(console);
  warnAboutUnknownKeys(unknown_keys, report);
  warnAboutDatabaseNames(config, report);

  RecordingSchemaSource recording(schema);
  ComparingFileStore files;
  CheckConsole check_console(console);
  const int status = runEntries(config, recording, files, check_console, options.jobs);
  reportTargets(files.targets, options, report);

  const Production production = collectProduction(config, recording, report);
  warnAboutSharedFiles(production, report);
  reportStaleFiles(production, check_console, report);
  return report.finish(status != 0, check_console.failed);
}

int runCheck(const CheckOptions& options) {
  std::vector<UnknownKey> unknown_keys;
  auto config = loadConfig("./tabulon.json", &unknown_keys);
  if (!config) fatalStop(config.error().message, config.error().cause);

  ConsoleWarnings warnings;
  MysqlSchemaSource schema(warnings);
  ProcessConsole console;
  return checkEntries(*config, unknown_keys, options, schema, console);
}

}  // namespace tabulon
