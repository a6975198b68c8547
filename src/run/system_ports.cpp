/*
 * Puts MySQL, the local file system and the process console behind the run's ports.
 * MysqlSchemaSource opens one Database per link and wraps it in a MysqlTableHandle or, for a
 * reading thread, a MysqlColumnReader. Each of these keeps its own connection and forwards every
 * call to the schema functions. DiskFileStore forwards to the output helpers and lists a
 * directory's regular files through one shared filter, sorted, so that stale findings come out in
 * file-name order. ProcessConsole hands each line to the console helpers.
 */
#include "run/system_ports.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "mysql/mysql_library.hpp"
#include "output/directories.hpp"
#include "output/path_error.hpp"
#include "output/regular_file.hpp"
#include "output/whole_file.hpp"
#include "run/console.hpp"
#include "schema/columns.hpp"
#include "schema/database.hpp"
#include "schema/table_batch.hpp"
#include "schema/tables.hpp"

namespace tabulon {
namespace {

class MysqlTableHandle final : public TableHandle {
 public:
  // The handle owns the connection, and every call reuses it.
  explicit MysqlTableHandle(Database db) : db_(std::move(db)) {}
  Result<std::vector<ColumnInfo>> getColumns(std::string_view db_name,
                                             std::string_view table_name) override {
    return tabulon::getColumns(db_, db_name, table_name);
  }
  Result<TableDescription> describeTable(std::string_view db_name, std::string_view table_name,
                                         ColumnDetail detail) override {
    return tabulon::describeTable(db_, db_name, table_name, detail);
  }

 private:
  Database db_;
};

// Made, used and dropped on a reading thread. The main thread has started
// the library before (the entry's listing), as it must be before threads.
class MysqlColumnReader final : public ColumnReader {
 public:
  explicit MysqlColumnReader(Database db) : db_(std::move(db)) {}
  bool isConnected() const override { return db_.isConnected(); }
  Result<void> connect() override { return db_.connect(); }
  Result<TableListing> listTables(std::string_view db_name, const ListingExtras& extras) override {
    return getTableListing(db_, db_name, extras);
  }
  Result<TableDescription> describeTable(std::string_view db_name, std::string_view table_name,
                                         ColumnDetail detail) override {
    return describeTableKept(db_, db_name, table_name, detail);
  }
  Result<std::vector<Result<TableDescription>>> describeTables(
      std::string_view db_name, std::span<const std::string_view> names,
      ColumnDetail detail) override {
    return tabulon::describeTables(db_, db_name, names, detail);
  }

 private:
  // Made first and dropped last: the thread is ready for the library
  // while the connection lives.
  MysqlThreadScope thread_;
  // Members are destroyed in reverse order of declaration, so this connection closes while thread_
  // still lives.
  Database db_;
};

// The paths of the regular files directly in `dir` whose path `wanted`
// takes, sorted; a missing directory holds none.
template <typename Wanted>
Result<std::vector<std::string>> listRegularFiles(const std::string& dir, Wanted wanted) {
  std::vector<std::string> files;
  std::error_code ec;
  // This is the error_code form. A missing or unreadable directory sets ec instead of throwing,
  // and the loop condition then stops before any dereference.
  std::filesystem::directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    // A link or a FIFO is nothing tabulon wrote, and reading it could block.
    std::error_code type_ec;
    // `wanted` is tested first, so a name that does not match costs no status lookup.
    if (wanted(path) && it->symlink_status(type_ec).type() == std::filesystem::file_type::regular) {
      files.push_back(path.string());
    }
  }
  // ENOENT and ENOTDIR mean there is no directory at `dir`, so the files gathered so far are
  // returned rather than an error.
  if (ec && ec.value() != ENOENT && ec.value() != ENOTDIR) {
    return std::unexpected(pathError("open", dir, ec.value()));
  }
  // directory_iterator gives no set order; sorting fixes the order of the findings.
  std::ranges::sort(files);
  return files;
}

}  // namespace

Result<std::vector<std::string>> MysqlSchemaSource::getTables(std::string_view link,
                                                              WarningSink& warnings) {
  return tabulon::getTables(link, warnings);
}

Result<TableListing> MysqlSchemaSource::getListing(std::string_view link, std::string_view db_name,
                                                   const ListingExtras& extras,
                                                   WarningSink& warnings) {
  return tabulon::getTableListing(link, db_name, extras, warnings);
}

Result<std::unique_ptr<TableHandle>> MysqlSchemaSource::openTable(std::string_view link,
                                                                  WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  // A failed open passes its error on unchanged, and no handle is made.
  if (!db) return std::unexpected(db.error());
  return std::make_unique<MysqlTableHandle>(std::move(*db));
}

Result<std::unique_ptr<ColumnReader>> MysqlSchemaSource::openReader(std::string_view link,
                                                                    WarningSink& warnings) {
  auto db = openDatabase(link, warnings);
  if (!db) return std::unexpected(db.error());
  return std::make_unique<MysqlColumnReader>(std::move(*db));
}

Result<void> DiskFileStore::createDirectories(const std::string& dir) {
  // New directories are asked for with mode 0755.
  return tabulon::createDirectories(dir, 0755);
}

Result<void> DiskFileStore::writeFile(const std::string& path, std::string_view bytes) {
  return writeWholeFile(path, bytes);
}

Result<std::optional<std::string>> DiskFileStore::readHead(const std::string& path,
                                                           std::size_t limit) {
  return readFileHead(path, limit);
}

PathStatus DiskFileStore::status(const std::string& path) {
  struct stat st;
  // On failure only Errno is set, taken from stat's errno, and the other fields keep their
  // defaults.
  if (::stat(path.c_str(), &st) != 0) return {.Errno = errno};
  // stat follows links, so a link to a directory counts as a directory.
  return {.IsDirectory = S_ISDIR(st.st_mode)};
}

Result<std::vector<std::string>> DiskFileStore::listGoFiles(const std::string& dir) {
  // extension() is the part from the last dot. So "a.go" matches, but "a.go.tmp" does not, and a
  // file named just ".go" has no extension at all.
  return listRegularFiles(
      dir, [](const std::filesystem::path& path) { return path.extension() == ".go"; });
}

Result<std::vector<std::string>> DiskFileStore::listTemporaryFiles(const std::string& dir) {
  return listRegularFiles(dir, [](const std::filesystem::path& path) {
    return isTemporaryFileName(path.filename().string());
  });
}

Result<void> DiskFileStore::removeFile(const std::string& path) {
  return tabulon::removeFile(path);
}

void ProcessConsole::print(std::string_view text) { printText(text); }

void ProcessConsole::log(std::string_view message) { logLine(message); }

// Each warning goes through a fresh ConsoleWarnings.
void ProcessConsole::warn(std::string_view message) { ConsoleWarnings().warn(message); }

}  // namespace tabulon
