// Fakes of the run's ports for the tests of src/run: databases that list
// and describe tables, files, a console, all recording every call in one
// journal.
#ifndef TABULON_RUN_FAKE_WORLD_TEST_HPP_
#define TABULON_RUN_FAKE_WORLD_TEST_HPP_

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/run_loop.hpp"

namespace tabulon::fakes {

// Every effect of a run, in order, as one line each.
using Journal = std::vector<std::string>;

struct FakeTable {
  Result<std::vector<ColumnInfo>> columns = std::vector<ColumnInfo>{};
};

struct FakeDatabase {
  Result<std::vector<std::string>> tables = std::vector<std::string>{};
  std::map<std::string, FakeTable> by_name;
};

class FakeHandle final : public TableHandle {
 public:
  FakeHandle(const FakeDatabase& db, Journal& journal) : db_(db), journal_(journal) {}
  ~FakeHandle() override { journal_.push_back("close"); }
  Result<std::vector<ColumnInfo>> getColumns(std::string_view db_name,
                                             std::string_view table_name) override {
    journal_.push_back("columns " + std::string(db_name) + "." + std::string(table_name));
    const auto it = db_.by_name.find(std::string(table_name));
    return it == db_.by_name.end() ? std::vector<ColumnInfo>{} : it->second.columns;
  }

 private:
  const FakeDatabase& db_;
  Journal& journal_;
};

class FakeWorld final : public SchemaSource, public FileStore, public Console {
 public:
  std::map<std::string, FakeDatabase> links;
  std::map<std::string, Error> failing_dirs;
  std::map<std::string, Error> failing_files;
  std::map<std::string, std::string> files;
  Journal journal;

  Result<std::vector<std::string>> getTables(std::string_view link) override {
    journal.push_back("list " + std::string(link));
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    return it->second.tables;
  }
  Result<std::unique_ptr<TableHandle>> openTable(std::string_view link) override {
    journal.push_back("open " + std::string(link));
    const auto it = links.find(std::string(link));
    if (it == links.end()) return fail("unknown link " + std::string(link));
    return std::make_unique<FakeHandle>(it->second, journal);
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
  void print(std::string_view text) override { journal.push_back("out " + std::string(text)); }
  void log(std::string_view message) override { journal.push_back("err " + std::string(message)); }

  int run(const Config& config) { return runEntries(config, *this, *this, *this); }
};

}  // namespace tabulon::fakes

#endif  // TABULON_RUN_FAKE_WORLD_TEST_HPP_
