// The real databases, file system and console behind the run's ports.
#ifndef TABULON_RUN_SYSTEM_PORTS_HPP_
#define TABULON_RUN_SYSTEM_PORTS_HPP_

#include "mysql/warning_sink.hpp"
#include "run/ports.hpp"

namespace tabulon {

// MySQL servers through the client library.
class MysqlSchemaSource final : public SchemaSource {
 public:
  Result<std::vector<std::string>> getTables(std::string_view link, WarningSink& warnings) override;
  Result<TableListing> getListing(std::string_view link, std::string_view db_name,
                                  const ListingExtras& extras, WarningSink& warnings) override;
  Result<std::unique_ptr<TableHandle>> openTable(std::string_view link,
                                                 WarningSink& warnings) override;
  Result<std::unique_ptr<ColumnReader>> openReader(std::string_view link,
                                                   WarningSink& warnings) override;
};

// The local file system.
class DiskFileStore final : public FileStore {
 public:
  Result<void> createDirectories(const std::string& dir) override;
  Result<void> writeFile(const std::string& path, std::string_view bytes) override;
  Result<std::optional<std::string>> readHead(const std::string& path, std::size_t limit) override;
  PathStatus status(const std::string& path) override;
  Result<std::vector<std::string>> listGoFiles(const std::string& dir) override;
  Result<std::vector<std::string>> listTemporaryFiles(const std::string& dir) override;
  Result<void> removeFile(const std::string& path) override;
};

// Standard output and standard error, one write per line.
class ProcessConsole final : public Console {
 public:
  void print(std::string_view text) override;
  void log(std::string_view message) override;
  void warn(std::string_view message) override;
};

}  // namespace tabulon

#endif  // TABULON_RUN_SYSTEM_PORTS_HPP_
