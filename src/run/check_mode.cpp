#include "run/check_mode.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "link/link.hpp"
#include "model/model_style.hpp"
#include "model/model_text.hpp"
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

enum class Verdict { kCurrent, kChanged, kMissing };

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

void warnAboutDatabaseNames(const Config& config, Console& console) {
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    const auto text = entryLink(item);
    if (!text) continue;  // the listing will fail and say why
    const auto link = parseLink(*text);
    if (!link || link->DatabaseName == item.DBName) continue;
    // A mistyped link can put a part of its password in the database name;
    // the parser says how messages show it then.
    console.print("warning: tabulon.json: " + entryName(i) + ".db_name \"" + item.DBName +
                  "\" differs from the database \"" +
                  link->shown.database.value_or(link->DatabaseName) + "\" of its link\n");
  }
}

}  // namespace

int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 const CheckOptions& options, SchemaSource& schema, Console& console) {
  for (const UnknownKey& key : unknown_keys) {
    std::string line = "warning: tabulon.json: unknown key " + key.path;
    if (!key.suggestion.empty()) line += " (did you mean " + key.suggestion + "?)";
    console.print(line + "\n");
  }
  warnAboutDatabaseNames(config, console);

  RecordingSchemaSource recording(schema);
  ComparingFileStore files;
  CheckConsole check_console(console);
  const int status = runEntries(config, recording, files, check_console, options.jobs);

  std::size_t current = 0, changed = 0, missing = 0;
  for (const Target& target : files.targets) {
    switch (target.verdict) {
      case Verdict::kCurrent:
        ++current;
        break;
      case Verdict::kMissing:
        ++missing;
        console.print("missing " + target.path + "\n");
        break;
      case Verdict::kChanged:
        ++changed;
        console.print("changed " + target.path + "\n");
        if (options.diff) console.print(diffOf(target));
        break;
    }
  }

  // What each listed entry's picked tables write, and the filter names that
  // picked nothing.
  std::map<std::string, std::vector<Producer>> producers;
  std::set<std::string> dirs;
  for (std::size_t i = 0; i < recording.listings.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    const auto& listing = recording.listings[i];
    const std::string dir = entryDirectory(item, config);
    dirs.insert(dir);
    for (const std::string& name : listing) {
      if (!item.Table.empty() && !IsInSlice(item.Table, name)) continue;
      // A table without a file name has failed in the run already.
      if (const auto path = modelFilePath(dir, name)) {
        producers[normalPath(*path)].push_back({i, name});
      }
    }
    for (const std::string& wanted : item.Table) {
      if (!IsInSlice(listing, wanted)) {
        console.print("warning: tabulon.json: " + entryName(i) + ".table: \"" + wanted +
                      "\" matches no table\n");
      }
    }
  }
  for (const auto& [path, tables] : producers) {
    if (tables.size() < 2) continue;
    std::string line =
        "warning: " + path + " is written by " + std::to_string(tables.size()) + " tables:";
    for (std::size_t k = 0; k < tables.size(); ++k) {
      line += (k ? ", " : " ") + entryName(tables[k].entry) + " " + tables[k].table;
    }
    console.print(line + "\n");
  }

  std::size_t stale = 0;
  std::set<std::string> seen;
  for (const std::string& dir : dirs) {
    const auto go_files = goFilesIn(dir);
    if (!go_files) {
      check_console.log("Failed to list the entry directory: " + go_files.error().message);
      continue;
    }
    for (const std::string& file : *go_files) {
      const std::string key = normalPath(file);
      if (producers.contains(key) || !seen.insert(key).second) continue;
      const auto head = readFileHead(file, kGeneratedModelHeadBytes);
      if (!head) {
        check_console.log("Failed to read a file of the entry directory: " + head.error().message);
        continue;
      }
      if (!*head || !looksLikeModel(**head)) continue;
      ++stale;
      console.print("stale " + file + "\n");
    }
  }

  const std::size_t failed = check_console.failed;
  console.print("check: " + std::to_string(current) + " current, " + std::to_string(changed) +
                " changed, " + std::to_string(missing) + " missing, " + std::to_string(stale) +
                " stale, " + std::to_string(failed) + " failed\n");
  if (status != 0 || failed > 0) return kCheckFailed;
  if (changed > 0 || missing > 0 || stale > 0) return kCheckDrift;
  return kCheckCurrent;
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
