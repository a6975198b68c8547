#include "run/check_mode.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "link/link.hpp"
#include "model/model_style.hpp"
#include "run/console.hpp"
#include "run/entry_check.hpp"
#include "run/read_file.hpp"
#include "run/run_loop.hpp"
#include "run/system_ports.hpp"

namespace tabulon {
namespace {

// Compares each model with the file on disk instead of writing it, and
// reports the files that are missing or differ.
class ComparingFileStore final : public FileStore {
 public:
  explicit ComparingFileStore(Console& console) : console_(console) {}

  Result<void> createDirectories(const std::string&) override { return {}; }

  Result<void> writeFile(const std::string& path, std::string_view bytes) override {
    int errnum = 0;
    auto disk = readWholeFile(path.c_str(), &errnum);
    if (!disk && errnum != ENOENT && errnum != ENOTDIR) return std::unexpected(disk.error());
    if (!disk) {
      ++missing;
      console_.print("missing " + path + "\n");
    } else if (*disk != bytes) {
      ++changed;
      console_.print("changed " + path + "\n");
    } else {
      ++current;
    }
    return {};
  }

  std::size_t current = 0;
  std::size_t changed = 0;
  std::size_t missing = 0;

 private:
  Console& console_;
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

  std::vector<std::vector<std::string>> listings;

 private:
  SchemaSource& inner_;
};

// Passes the run's failure lines on and counts them; drops its success
// lines, since nothing is generated.
class CheckConsole final : public Console {
 public:
  explicit CheckConsole(Console& inner) : inner_(inner) {}
  void print(std::string_view) override {}
  void log(std::string_view message) override {
    ++failed;
    inner_.log(message);
  }

  std::size_t failed = 0;

 private:
  Console& inner_;
};

std::string entryName(std::size_t index) { return "db_list[" + std::to_string(index) + "]"; }

std::string normalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// Whether `bytes` start like a model file that tabulon writes, in any style.
bool looksLikeModel(std::string_view bytes) {
  return std::ranges::any_of(modelStyles(),
                             [&](const ModelStyle* style) { return style->recognises(bytes); });
}

// The ".go" files directly in `dir`, sorted by name; none when it cannot be
// read.
std::vector<std::string> goFilesIn(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    if (path.extension() == ".go" && it->is_regular_file(ec)) files.push_back(path.string());
  }
  std::ranges::sort(files);
  return files;
}

struct Producer {
  std::size_t entry;
  std::string table;
};

}  // namespace

int checkEntries(const Config& config, const std::vector<UnknownKey>& unknown_keys,
                 SchemaSource& schema, Console& console) {
  for (const UnknownKey& key : unknown_keys) {
    std::string line = "warning: tabulon.json: unknown key " + key.path;
    if (!key.suggestion.empty()) line += " (did you mean " + key.suggestion + "?)";
    console.print(line + "\n");
  }
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    const auto link = parseLink(item.Link);
    if (link && link->DatabaseName != item.DBName) {
      console.print("warning: tabulon.json: " + entryName(i) + ".db_name \"" + item.DBName +
                    "\" differs from the database \"" + link->DatabaseName + "\" of its link\n");
    }
  }

  RecordingSchemaSource recording(schema);
  ComparingFileStore files(console);
  CheckConsole run_console(console);
  const int status = runEntries(config, recording, files, run_console);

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
    for (const std::string& file : goFilesIn(dir)) {
      const std::string key = normalPath(file);
      if (producers.contains(key) || !seen.insert(key).second) continue;
      const auto bytes = readWholeFile(file.c_str());
      if (!bytes || !looksLikeModel(*bytes)) continue;
      ++stale;
      console.print("stale " + file + "\n");
    }
  }

  console.print("check: " + std::to_string(files.current) + " current, " +
                std::to_string(files.changed) + " changed, " + std::to_string(files.missing) +
                " missing, " + std::to_string(stale) + " stale, " +
                std::to_string(run_console.failed) + " failed\n");
  const bool clean = status == 0 && files.changed == 0 && files.missing == 0 && stale == 0 &&
                     run_console.failed == 0;
  return clean ? 0 : 1;
}

int runCheck() {
  std::vector<UnknownKey> unknown_keys;
  auto config = loadConfig("./tabulon.json", &unknown_keys);
  if (!config) fatalStop(config.error().message, config.error().cause);

  ConsoleWarnings warnings;
  MysqlSchemaSource schema(warnings);
  ProcessConsole console;
  return checkEntries(*config, unknown_keys, schema, console);
}

}  // namespace tabulon
