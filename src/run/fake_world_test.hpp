// Fakes of the run's ports for the tests of src/run: databases that list
// and describe tables, files, a console, all recording every call in one
// journal.
#ifndef TABULON_RUN_FAKE_WORLD_TEST_HPP_
#define TABULON_RUN_FAKE_WORLD_TEST_HPP_

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "output/path_error.hpp"
#include "output/whole_file.hpp"
#include "run/run_loop.hpp"
#include "run/run_report.hpp"

namespace tabulon::fakes {

// Every effect of a run, in order, as one line each.
using Journal = std::vector<std::string>;

// The column of a table the fake database does not describe: a table
// always has one.
inline ColumnInfo defaultColumn() {
  return ColumnInfo{.ColumnName = "id", .DataType = "int", .IsNullable = "NO"};
}

// A NOT NULL int column.
inline ColumnInfo column(std::string name) {
  return ColumnInfo{.ColumnName = std::move(name), .DataType = "int", .IsNullable = "NO"};
}

// The names t0, t1, ... of `count` tables.
inline std::vector<std::string> tableNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("t" + std::to_string(i));
  return names;
}

// An entry of database "shop" on `link`, into package "model", picking the
// tables of `filter` (all when empty).
inline ListItem entry(std::string link, std::vector<std::string> filter = {}) {
  return ListItem{.Pkg = "model",
                  .Link = std::move(link),
                  .DBName = "shop",
                  .Table = std::move(filter),
                  .Const = "ShopDb"};
}

struct FakeTable {
  Result<std::vector<ColumnInfo>> columns = std::vector<ColumnInfo>{};
};

struct FakeDatabase {
  Result<std::vector<std::string>> tables = std::vector<std::string>{};
  std::map<std::string, FakeTable> by_name;
  Result<SchemaKeys> keys = SchemaKeys{};
  // What the listing gives as its tables' comments.
  Result<TableComments> comments = TableComments{};
};

// Database "shop" with tables orders (id, user_id) and users, and a foreign
// key from orders.user_id to users.id.
inline FakeDatabase ordersOfUsers() {
  FakeDatabase db;
  db.tables = std::vector<std::string>{"orders", "users"};
  db.by_name["orders"].columns = std::vector<ColumnInfo>{column("id"), column("user_id")};
  db.keys = SchemaKeys{.ForeignKeys = {{.Table = "orders",
                                        .Name = "fk",
                                        .Columns = {"user_id"},
                                        .ReferencedSchema = "shop",
                                        .ReferencedTable = "users",
                                        .ReferencedColumns = {"id"}}}};
  return db;
}

// What the readers of --jobs runs meet, shared by their threads.
struct FakeServer {
  std::mutex mutex;
  std::condition_variable set_up_done;
  // Reads wait until this many set-ups have been tried, so that every
  // thread meets the server before the tables run out.
  int hold_reads_until_set_ups = 0;
  int open = 0;
  int most_open = 0;
  int set_ups = 0;
  // Connections beyond this many are refused for the connection limit.
  int limit = 1000;
  // Tables whose read breaks the connection, and set-ups that fail (by
  // their number, counted from 1).
  std::set<std::string> breaking_tables;
  std::set<int> failing_set_ups;
  // Set-ups refused for the connection limit, by their number, whatever is
  // open.
  std::set<int> limited_set_ups;
  // Tables whose read gives a warning first; whether each set-up does.
  std::set<std::string> warning_tables;
  bool warn_on_set_up = false;
  std::set<std::string> read_tables;
  // The listing waits (up to five seconds) until this many set-ups have
  // been tried, and notes how many it saw.
  int listing_waits_for_set_ups = 0;
  int set_ups_seen_by_listing = 0;
};

// The listing of a link's database, as the world gives it.
using FakeLister =
    std::function<Result<TableListing>(std::string_view db_name, const ListingExtras& extras)>;

class FakeReader final : public ColumnReader {
 public:
  FakeReader(const FakeDatabase& db, FakeServer& server, WarningSink& warnings, FakeLister lister)
      : db_(db), server_(server), warnings_(warnings), lister_(std::move(lister)) {}
  ~FakeReader() override { disconnect(); }
  bool isConnected() const override { return connected_; }
  Result<void> connect() override {
    const std::lock_guard lock(server_.mutex);
    const int number = ++server_.set_ups;
    server_.set_up_done.notify_all();
    if (server_.warn_on_set_up) warnings_.warn("set-up " + std::to_string(number));
    if (server_.failing_set_ups.contains(number)) {
      return fail("dial tcp: connection refused");
    }
    if (server_.open >= server_.limit || server_.limited_set_ups.contains(number)) {
      return std::unexpected(
          Error{"Error 1040: Too many connections", ErrorKind::kConnectionLimit});
    }
    connected_ = true;
    server_.most_open = std::max(server_.most_open, ++server_.open);
    return {};
  }
  Result<TableListing> listTables(std::string_view db_name, const ListingExtras& extras) override {
    if (!connected_) {
      if (auto up = connect(); !up) return std::unexpected(up.error());
    }
    {
      std::unique_lock lock(server_.mutex);
      server_.set_up_done.wait_for(lock, std::chrono::seconds(5), [&] {
        return server_.set_ups >= server_.listing_waits_for_set_ups;
      });
      server_.set_ups_seen_by_listing = server_.set_ups;
    }
    return lister_(db_name, extras);
  }
  Result<TableDescription> describeTable(std::string_view, std::string_view table_name,
                                         ColumnDetail) override {
    const std::string name(table_name);
    bool breaks = false;
    {
      std::unique_lock lock(server_.mutex);
      server_.set_up_done.wait(lock,
                               [&] { return server_.set_ups >= server_.hold_reads_until_set_ups; });
      server_.read_tables.insert(name);
      breaks = server_.breaking_tables.erase(name) > 0;
      if (server_.warning_tables.contains(name)) warnings_.warn("about " + name);
    }
    if (breaks) {
      disconnect();
      return fail("invalid connection");
    }
    const auto it = db_.by_name.find(name);
    if (it == db_.by_name.end()) return TableDescription{.Columns = {defaultColumn()}};
    if (!it->second.columns) return std::unexpected(it->second.columns.error());
    return TableDescription{.Columns = *it->second.columns};
  }

 private:
  void disconnect() {
    if (!connected_) return;
    connected_ = false;
    const std::lock_guard lock(server_.mutex);
    --server_.open;
  }

  const FakeDatabase& db_;
  FakeServer& server_;
  WarningSink& warnings_;
  FakeLister lister_;
  bool connected_ = false;
};

class FakeHandle final : public TableHandle {
 public:
  FakeHandle(const FakeDatabase& db, Journal& journal) : db_(db), journal_(journal) {}
  ~FakeHandle() override { journal_.push_back("close"); }
  Result<std::vector<ColumnInfo>> getColumns(std::string_view db_name,
                                             std::string_view table_name) override {
    journal_.push_back("columns " + std::string(db_name) + "." + std::string(table_name));
    const auto it = db_.by_name.find(std::string(table_name));
    if (it == db_.by_name.end()) return std::vector<ColumnInfo>{defaultColumn()};
    return it->second.columns;
  }

 private:
  const FakeDatabase& db_;
  Journal& journal_;
};

// Also the sink of the connection layer's warnings, which it journals as
// the console's.
class FakeWorld final : public SchemaSource, public FileStore, public Console, public WarningSink {
 public:
  std::map<std::string, FakeDatabase> links;
  std::map<std::string, Error> failing_dirs;
  std::map<std::string, Error> failing_files;
  std::map<std::string, std::string> files;
  Journal journal;
  FakeServer server;

  Result<std::vector<std::string>> getTables(std::string_view link, WarningSink&) override {
    journal.push_back("list " + std::string(link));
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    return it->second.tables;
  }
  // A listing over a reader's connection journals as the listing call a run
  // without --jobs would make for the same extras.
  Result<TableListing> readerListing(std::string_view link, std::string_view db_name,
                                     const ListingExtras& extras) {
    if (extras.Comments || extras.Keys) return getListing(link, db_name, extras, *this);
    auto names = getTables(link, *this);
    if (!names) return std::unexpected(names.error());
    return TableListing{.Names = std::move(*names)};
  }
  Result<TableListing> getListing(std::string_view link, std::string_view db_name,
                                  const ListingExtras& extras, WarningSink&) override {
    std::string line = "list with";
    if (extras.Comments) line += " comments";
    if (extras.Comments && extras.Keys) line += " and";
    if (extras.Keys) line += " keys";
    line += " " + std::string(link) + " " + std::string(db_name);
    for (std::string_view name : extras.Only) line += " " + std::string(name);
    journal.push_back(line);
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    if (!it->second.tables) return std::unexpected(it->second.tables.error());
    TableListing listing{.Names = *it->second.tables};
    if (extras.Comments) listing.Comments = it->second.comments;
    if (extras.Keys) listing.Keys = it->second.keys;
    return listing;
  }
  Result<std::unique_ptr<TableHandle>> openTable(std::string_view link, WarningSink&) override {
    journal.push_back("open " + std::string(link));
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    return std::make_unique<FakeHandle>(it->second, journal);
  }
  Result<std::unique_ptr<ColumnReader>> openReader(std::string_view link,
                                                   WarningSink& warnings) override {
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    return std::make_unique<FakeReader>(
        it->second, server, warnings,
        [this, link = std::string(link)](std::string_view db_name, const ListingExtras& extras) {
          return readerListing(link, db_name, extras);
        });
  }
  Result<void> createDirectories(const std::string& dir) override {
    journal.push_back("mkdir " + dir);
    if (auto it = failing_dirs.find(dir); it != failing_dirs.end()) {
      return std::unexpected(it->second);
    }
    return {};
  }
  Result<void> writeFile(const std::string& path, std::string_view bytes) override {
    journal.push_back("write " + path);
    if (auto it = failing_files.find(path); it != failing_files.end()) {
      return std::unexpected(it->second);
    }
    files[path] = bytes;
    return {};
  }
  Result<std::optional<std::string>> readHead(const std::string& path, std::size_t limit) override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return std::optional<std::string>(it->second.substr(0, limit));
  }
  PathStatus status(const std::string&) override { return {.Errno = ENOENT}; }
  Result<std::vector<std::string>> listGoFiles(const std::string&) override {
    return std::vector<std::string>{};
  }
  Result<std::vector<std::string>> listTemporaryFiles(const std::string&) override {
    return std::vector<std::string>{};
  }
  Result<void> removeFile(const std::string& path) override {
    journal.push_back("remove " + path);
    files.erase(path);
    return {};
  }
  void print(std::string_view text) override { journal.push_back("out " + std::string(text)); }
  void log(std::string_view message) override { journal.push_back("err " + std::string(message)); }
  void warn(std::string_view message) override {
    journal.push_back("warn " + std::string(message));
  }

  // Runs `config` against this world, or with `schema` in place of its
  // databases, reporting here as the tool does; returns the exit status.
  int run(const Config& config, int jobs = 0) { return run(config, *this, jobs); }
  int run(const Config& config, SchemaSource& schema, int jobs = 0) {
    RunReport report(*this);
    runEntries(config, schema, *this, report, jobs);
    return report.status();
  }

  // The lines printed, in order.
  Journal printed() const {
    Journal lines;
    for (const std::string& line : journal) {
      if (line.starts_with("err ") || line.starts_with("out ") || line.starts_with("warn ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

// An in-memory file system: files and directories by normalised path, and
// paths where every call fails with a chosen errno, worded as the disk
// words it.
class FakeFileStore final : public FileStore {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> dirs;
  std::map<std::string, int> failing;  // path → errno

  Result<void> createDirectories(const std::string& dir) override {
    if (const int e = failure(dir)) return std::unexpected(pathError("mkdir", dir, e));
    std::filesystem::path made;
    for (const auto& part : std::filesystem::path(dir).lexically_normal()) {
      made /= part;
      if (files.contains(made.string())) {
        return std::unexpected(pathError("mkdir", made.string(), ENOTDIR));
      }
      dirs.insert(made.string());
    }
    return {};
  }
  Result<void> writeFile(const std::string& path, std::string_view bytes) override {
    if (const int e = failure(path)) return std::unexpected(pathError("write", path, e));
    if (dirs.contains(normal(path))) return std::unexpected(pathError("open", path, EISDIR));
    files[normal(path)] = bytes;
    return {};
  }
  Result<std::optional<std::string>> readHead(const std::string& path, std::size_t limit) override {
    if (const int e = failure(path)) return std::unexpected(pathError("open", path, e));
    if (dirs.contains(normal(path))) return std::unexpected(pathError("open", path, EISDIR));
    const auto it = files.find(normal(path));
    if (it == files.end()) return std::nullopt;
    return std::optional<std::string>(it->second.substr(0, limit));
  }
  PathStatus status(const std::string& path) override {
    if (const int e = failure(path)) return {.Errno = e};
    if (dirs.contains(normal(path))) return {.IsDirectory = true};
    if (files.contains(normal(path))) return {};
    for (auto up = std::filesystem::path(normal(path)).parent_path(); !up.empty();
         up = up.parent_path()) {
      if (files.contains(up.string())) return {.Errno = ENOTDIR};
    }
    return {.Errno = ENOENT};
  }
  Result<std::vector<std::string>> listGoFiles(const std::string& dir) override {
    return listFiles(dir,
                     [](const std::filesystem::path& file) { return file.extension() == ".go"; });
  }
  Result<std::vector<std::string>> listTemporaryFiles(const std::string& dir) override {
    return listFiles(dir, [](const std::filesystem::path& file) {
      return isTemporaryFileName(file.filename().string());
    });
  }
  Result<void> removeFile(const std::string& path) override {
    if (const int e = failure(path)) return std::unexpected(pathError("remove", path, e));
    if (files.erase(normal(path)) == 0) return std::unexpected(pathError("remove", path, ENOENT));
    return {};
  }

 private:
  static std::string normal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
  }
  template <typename Wanted>
  Result<std::vector<std::string>> listFiles(const std::string& dir, Wanted wanted) {
    if (const int e = failure(dir)) return std::unexpected(pathError("open", dir, e));
    std::vector<std::string> found;
    for (const auto& [path, bytes] : files) {
      const std::filesystem::path file(path);
      if (file.parent_path() == normal(dir) && wanted(file)) {
        found.push_back((std::filesystem::path(dir) / file.filename()).string());
      }
    }
    std::ranges::sort(found);
    return found;
  }
  int failure(const std::string& path) const {
    const auto it = failing.find(normal(path));
    return it == failing.end() ? 0 : it->second;
  }
};

}  // namespace tabulon::fakes

#endif  // TABULON_RUN_FAKE_WORLD_TEST_HPP_
