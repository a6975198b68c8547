// What the run reaches outside the process through: the databases, the file
// system and the console. The tool uses the real ones (system_ports.hpp);
// tests hand in fakes to check the run's decisions without a server.
#ifndef TABULON_RUN_PORTS_HPP_
#define TABULON_RUN_PORTS_HPP_

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "mysql/warning_sink.hpp"
#include "schema/column_info.hpp"
#include "schema/schema_keys.hpp"
#include "schema/table_description.hpp"
#include "schema/tables.hpp"

namespace tabulon {

// One open database handle of a table, closed when the object is dropped.
class TableHandle {
 public:
  virtual ~TableHandle() = default;
  // The columns of `table_name` in schema `db_name`, in column order.
  [[nodiscard]] virtual Result<std::vector<ColumnInfo>> getColumns(std::string_view db_name,
                                                                   std::string_view table_name) = 0;
  // The table as `detail` says (see describeTable in schema/). This default
  // reads getColumns alone, with no comment and the literal spelling of
  // defaults; the real handle runs the query `detail` names.
  [[nodiscard]] virtual Result<TableDescription> describeTable(std::string_view db_name,
                                                               std::string_view table_name,
                                                               ColumnDetail /*detail*/) {
    auto columns = getColumns(db_name, table_name);
    if (!columns) return std::unexpected(columns.error());
    return TableDescription{.Columns = std::move(*columns)};
  }
};

// One connection of its own, kept open to read the columns of one table
// after another. Made, used and dropped on one thread.
class ColumnReader {
 public:
  virtual ~ColumnReader() = default;
  // True while a connection is set up and usable.
  virtual bool isConnected() const = 0;
  // Sets up a connection when there is none: none yet, or the last one
  // broke. A server that has as many connections as it allows, for itself
  // or for the account, gives an error of kind kConnectionLimit.
  [[nodiscard]] virtual Result<void> connect() = 0;
  // The tables of schema `db_name` in the server's order, with what
  // `extras` asks for, as SchemaSource::getListing gives them, over the
  // connection (set up first when there is none), which stays open for the
  // tables read after.
  [[nodiscard]] virtual Result<TableListing> listTables(std::string_view db_name,
                                                        const ListingExtras& extras) = 0;
  // The table `table_name` in schema `db_name` as `detail` says (see
  // describeTable in schema/), over the connection (set up first when there
  // is none). A failure that broke the connection leaves the reader
  // without one.
  [[nodiscard]] virtual Result<TableDescription> describeTable(std::string_view db_name,
                                                               std::string_view table_name,
                                                               ColumnDetail detail) = 0;
  // The tables `names` (distinct) in schema `db_name`, each as describeTable
  // gives it, read together. A failure of the whole read (the query failed,
  // the connection broke) is the outer error and fails every table of the
  // batch; a failure of one table alone is that table's. This default reads
  // the tables one at a time: the first failure that breaks the connection
  // fails the batch.
  [[nodiscard]] virtual Result<std::vector<Result<TableDescription>>> describeTables(
      std::string_view db_name, std::span<const std::string_view> names, ColumnDetail detail) {
    std::vector<Result<TableDescription>> tables;
    tables.reserve(names.size());
    for (std::string_view name : names) {
      auto table = describeTable(db_name, name, detail);
      if (!table && !isConnected()) return std::unexpected(table.error());
      tables.push_back(std::move(table));
    }
    return tables;
  }
};

class SchemaSource {
 public:
  virtual ~SchemaSource() = default;
  // The table names of the database `link` designates, over a handle of its
  // own that is closed before returning; the connection layer's warnings go
  // to `warnings`.
  [[nodiscard]] virtual Result<std::vector<std::string>> getTables(std::string_view link,
                                                                   WarningSink& warnings) = 0;
  // getTables, and over the same handle what `extras` asks for of schema
  // `db_name` (see getTableListing in schema/). This default lists with
  // getTables, finds no keys and reads no comments.
  [[nodiscard]] virtual Result<TableListing> getListing(std::string_view link,
                                                        std::string_view /*db_name*/,
                                                        const ListingExtras& extras,
                                                        WarningSink& warnings) {
    auto names = getTables(link, warnings);
    if (!names) return std::unexpected(names.error());
    TableListing listing{.Names = std::move(*names)};
    if (extras.Keys) listing.Keys = SchemaKeys{};
    return listing;
  }
  // A new handle from `link` whose connection sends its warnings to
  // `warnings`, which must outlive it; no connection is made until it is
  // used.
  [[nodiscard]] virtual Result<std::unique_ptr<TableHandle>> openTable(std::string_view link,
                                                                       WarningSink& warnings) = 0;
  // A reader for `link` whose connections send their warnings to
  // `warnings`, which must outlive it; nothing is sent until it is used.
  // Safe to call from several threads at once.
  [[nodiscard]] virtual Result<std::unique_ptr<ColumnReader>> openReader(std::string_view link,
                                                                         WarningSink& warnings) = 0;
};

// What stat(2) says about a path, links followed.
struct PathStatus {
  int Errno = 0;             // why nothing could be found there; 0 when something is
  bool IsDirectory = false;  // when something is there
};

// The file system. Failures are worded as pathError (output/path_error.hpp)
// words them: "open out/model/x.go: permission denied".
class FileStore {
 public:
  virtual ~FileStore() = default;
  // Creates `dir` and its missing parents (mode 0755); an existing one is fine.
  [[nodiscard]] virtual Result<void> createDirectories(const std::string& dir) = 0;
  // Creates or replaces the file at `path` with `bytes`.
  [[nodiscard]] virtual Result<void> writeFile(const std::string& path, std::string_view bytes) = 0;
  // At most `limit` bytes from the start of the regular file at `path`;
  // std::nullopt when nothing is there. Anything but a regular file fails
  // (see readFileHead in output/regular_file.hpp).
  [[nodiscard]] virtual Result<std::optional<std::string>> readHead(const std::string& path,
                                                                    std::size_t limit) = 0;
  virtual PathStatus status(const std::string& path) = 0;
  // The paths of the regular ".go" files directly in `dir` (links, FIFOs and
  // the like left out), sorted by name. A directory that does not exist
  // holds none; one that cannot be listed fails with
  // pathError("open", dir, errno).
  [[nodiscard]] virtual Result<std::vector<std::string>> listGoFiles(const std::string& dir) = 0;
  // The same for the temporary files that an interrupted write left in
  // `dir` (isTemporaryFileName in output/whole_file.hpp).
  [[nodiscard]] virtual Result<std::vector<std::string>> listTemporaryFiles(
      const std::string& dir) = 0;
  // Removes the file at `path`; fails with pathError("remove", path, errno).
  [[nodiscard]] virtual Result<void> removeFile(const std::string& path) = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  // Writes `text` unchanged to standard output.
  virtual void print(std::string_view text) = 0;
  // Writes a time-stamped log line to standard error.
  virtual void log(std::string_view message) = 0;
  // Writes a warning of the connection layer to standard error, as a
  // time-stamped "[mysql] " line.
  virtual void warn(std::string_view message) = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_PORTS_HPP_
