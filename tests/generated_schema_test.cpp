// Schemas made of hostile names, comments (of columns and tables) and
// defaults: the cases GORM and Go are known to trip over, and random ones drawn from non-Latin
// letters, digits, digraphs, control characters, quotes, backquotes, semicolons, backslashes, line
// and paragraph separators and bidi controls. Whatever the server accepts, every file the tool
// reports as generated must be part of its package in a module shaped like the user's and built
// against the real GORM, pass go vet, be mapped by GORM's schema parser with one field per column
// (name, key, whole default), read its table's rows through its handle, and come out with the same
// bytes from a second run. A table that is not generated must fail with one of the tool's refusals.
//
// TABULON_GENERATED_TABLES (random tables per round, default 200),
// TABULON_GENERATED_ROUNDS (default 1) and TABULON_GENERATED_SEED (default
// fixed) change the size; scripts/fuzz.sh runs a longer variant.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/file_name.hpp"
#include "model/model_style.hpp"
#include "schema/database.hpp"
#include "support/gorm_module.hpp"
#include "support/recorded_warnings.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

// The sandbox database the tests make and read.
std::string schemaName() { return testDb("gen_schema"); }

unsigned long envNumber(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// Pieces that names, comments and defaults are put together from.
const std::vector<std::string> kPlain = {"id", "user", "name", "a", "b",  "x",    "at",
                                         "2",  "9",    "fa",   "_", "__", "type", "func"};
const std::vector<std::string> kCapitals = {"A", "Z", "ID", "Name"};
const std::vector<std::string> kNonLatin = {
    "名",     "称",     "é",      "É",      "ß",      "Ω",      "д",
    "Д",      "\u01C6", "\u01C5", "\u01C4", "\u10D0", "\u10A0", "\u02B0",
    "\u30FC", "\u0663", "\u01F2", "\u0130", "\u212A", "\u1E9E", "\u00e7"};
const std::vector<std::string> kHostile = {
    " ",      "-",      ".",      "/",  "..",   "$",      "#",      "'",      "\"",
    "`",      ";",      "\\",     "\t", "\x01", "\u2028", "\u2029", "\u202E", "\u2066",
    "\uFEFF", "\u00A0", "\u3000", ":",  "\n",   "\x7f",   "\u0301"};
const std::vector<std::string> kTextOnly = {std::string(1, '\0'),
                                            "\r\n",
                                            "+build linux",
                                            "//go:build x",
                                            "*/",
                                            "/*",
                                            "\u200B",
                                            "primaryKey",
                                            "column:x",
                                            ";",
                                            "\\;",
                                            "0"};

class TextMaker {
 public:
  explicit TextMaker(unsigned long seed) : rng_(static_cast<std::mt19937::result_type>(seed)) {}

  std::string name() {
    return join(pick(1, 4), {{57, &kPlain}, {15, &kCapitals}, {25, &kNonLatin}, {3, &kHostile}});
  }

  // Comments: anything goes, Go must still read the file.
  std::string comment() {
    return join(pick(0, 6), {{30, &kPlain}, {15, &kNonLatin}, {30, &kHostile}, {25, &kTextOnly}});
  }

  // Defaults: mostly what a default may hold, GORM's separator above all.
  std::string defaultText() {
    return join(pick(0, 6), {{35, &kPlain}, {15, &kNonLatin}, {8, &kHostile}, {42, &kTextOnly}});
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  using Pools = std::initializer_list<std::pair<int, const std::vector<std::string>*>>;

  // `pieces` pieces, each from a pool chosen with the given weights (in
  // percent).
  std::string join(int pieces, Pools pools) {
    std::string out;
    for (; pieces > 0; --pieces) {
      int weight = pick(0, 99);
      for (const auto& [share, pool] : pools) {
        if (weight < share) {
          out += (*pool)[static_cast<std::size_t>(pick(0, static_cast<int>(pool->size()) - 1))];
          break;
        }
        weight -= share;
      }
    }
    return out;
  }

  std::mt19937 rng_;
};

// Known cases: names Go would not export, defaults that hold GORM's separator,
// comments Go cannot read as they are. Each of these tables must be generated.
std::vector<std::string> fixedTables() {
  return {
      "CREATE TABLE `名称_表` (`名称_id` INT COMMENT 'a\\0b', `2fa` INT COMMENT '\xEF\xBB\xBF"
      "x', `\u01C6a_b` INT COMMENT '+build linux', `_` INT COMMENT '\u2028\u202e',"
      " password VARCHAR(40) NOT NULL DEFAULT '0;column:password;primaryKey',"
      " other VARCHAR(40) DEFAULT '0;primaryKey;x', semi VARCHAR(40) DEFAULT 'a\\\\;b;')",
      "CREATE TABLE `2fa` (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY)",
      "CREATE TABLE `_` (`\u00e9tat` INT, `\u01C4x` INT)",
      "CREATE TABLE `\u01C6a_b` (v VARCHAR(20) DEFAULT 'say \"hi\"; bye')",
  };
}

// A table drawn from `make`, with a table comment drawn from `comments`
// (a stream of its own, so that the tables stay those of the seed).
std::string randomTable(TextMaker& make, TextMaker& comments) {
  std::string ddl = "CREATE TABLE " + sqlName(make.name()) + " (";
  const int columns = make.pick(1, 6);
  bool has_key = false;
  for (int i = 0; i < columns; ++i) {
    if (i) ddl += ", ";
    ddl += sqlName(make.name());
    switch (make.pick(0, 5)) {
      case 0:
        if (!has_key) {
          ddl += " BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY";
          has_key = true;
          break;
        }
        [[fallthrough]];
      case 1:
        ddl += " INT" + std::string(make.pick(0, 1) ? " NOT NULL" : "") +
               (make.pick(0, 1) ? " DEFAULT " + std::to_string(make.pick(-9, 99)) : "");
        break;
      case 2:
        ddl += " DATETIME DEFAULT CURRENT_TIMESTAMP";
        break;
      case 3:
        ddl += " TEXT";
        break;
      default:
        ddl += " VARCHAR(200)" + std::string(make.pick(0, 1) ? " NOT NULL" : "") + " DEFAULT " +
               sqlText(make.defaultText());
    }
    if (make.pick(0, 2)) ddl += " COMMENT " + sqlText(make.comment());
  }
  ddl += ")";
  // A table comment, which the idiomatic style writes above the struct.
  if (comments.pick(0, 1)) ddl += " COMMENT " + sqlText(comments.comment());
  return ddl;
}

using SchemaTruth = std::map<std::string, std::vector<ColumnInfo>>;

// Runs one statement on `db`; returns its error text, or "" on success.
std::string run(Database& db, const std::string& sql, const RowSink& on_row = nullptr) {
  const RowSink ignore = [](Row) -> Result<void> { return {}; };
  const Result<void> done = db.query(sql, on_row ? on_row : ignore);
  return done ? "" : done.error().message;
}

// The tables in the listing's order and every table's columns in order.
std::pair<std::vector<std::string>, SchemaTruth> readSchema(Database& db) {
  std::vector<std::string> tables;
  EXPECT_EQ(run(db, "SHOW TABLES",
                [&](Row row) -> Result<void> {
                  tables.emplace_back(*row[0]);
                  return {};
                }),
            "");
  SchemaTruth truth;
  EXPECT_EQ(run(db,
                std::string("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, "
                            "COLUMN_DEFAULT, EXTRA FROM INFORMATION_SCHEMA.COLUMNS "
                            "WHERE TABLE_SCHEMA = '") +
                    schemaName() + "' ORDER BY TABLE_NAME, ORDINAL_POSITION",
                [&](Row row) -> Result<void> {
                  ColumnInfo column{
                      .ColumnName = std::string(*row[1]),
                      .DataType = std::string(*row[2]),
                      .IsNullable = std::string(*row[3]),
                      .ColumnKey = std::string(*row[4]),
                      .ColumnDefault = {row[5] ? std::string(*row[5]) : "", row[5].has_value()},
                      .ColumnComment = "",
                      .Extra = std::string(*row[6])};
                  truth[std::string(*row[0])].push_back(std::move(column));
                  return {};
                }),
            "");
  return {tables, truth};
}

// Two rows for GORM to read: one with a value in every column, one with
// NULL in every nullable column (auto-increment columns number themselves).
void insertRows(Database& db, const std::string& table, const std::vector<ColumnInfo>& columns) {
  std::string names;
  std::string values;
  std::string nulls;
  for (const ColumnInfo& col : columns) {
    if (col.Extra == "auto_increment") continue;
    const char* value = col.DataType == "datetime" ? "'2024-06-11 12:34:56'"
                        : col.DataType == "int"    ? "7"
                                                   : "'v'";
    const std::string sep = names.empty() ? "" : ", ";
    names += sep + sqlName(col.ColumnName);
    values += sep + value;
    nulls += sep + (col.IsNullable == "YES" ? "NULL" : value);
  }
  const std::string insert = "INSERT INTO " + sqlName(table) + " (" + names + ") VALUES ";
  EXPECT_EQ(run(db, insert + "(" + values + "), (" + nulls + ")"), "") << table;
}

// One table's outcome as the console reported it: "" when generated, else
// the message after "Failed to generate model for table <name>: ".
using Outcomes = std::map<std::string, std::string>;

// Walks both streams in the listing's order; table names may hold line
// breaks, so the lines are matched table by table rather than split.
Outcomes readOutcomes(const RunResult& r, const std::vector<std::string>& tables) {
  Outcomes outcomes;
  std::size_t out = 0;
  std::size_t err = 0;
  for (const std::string& table : tables) {
    const std::string generated =
        std::string("Generated model for db,table: ") + schemaName() + "," + table + "\n";
    if (r.out.compare(out, generated.size(), generated) == 0) {
      outcomes[table] = "";
      out += generated.size();
      continue;
    }
    constexpr std::size_t kStamp = 20;  // "YYYY/MM/DD HH:MM:SS "
    const std::string failed = "Failed to generate model for table " + table + ": ";
    if (err + kStamp <= r.err.size() && r.err.compare(err + kStamp, failed.size(), failed) == 0) {
      const std::size_t from = err + kStamp + failed.size();
      const std::size_t end = r.err.find('\n', from);
      outcomes[table] = r.err.substr(from, end - from);
      err = end == std::string::npos ? r.err.size() : end + 1;
      continue;
    }
    ADD_FAILURE() << "no outcome for table \"" << table << "\"";
  }
  EXPECT_EQ(out, r.out.size()) << "unexpected output: " << r.out.substr(out);
  EXPECT_EQ(err, r.err.size()) << "unexpected log: " << r.err.substr(err);
  return outcomes;
}

bool isRefusal(const std::string& message) {
  const auto has = [&](const char* prefix, const char* suffix) {
    return message.starts_with(prefix) && message.ends_with(suffix);
  };
  return has("table \"", ", which is not a Go identifier") ||
         has("table \"", " gives a file name holding a \"/\" or NUL") ||
         has("column \"", ", which is not a Go identifier") ||
         (message.starts_with("columns \"") &&
          message.find("\" both give the field name \"") != std::string::npos) ||
         has("column \"", " that cannot be written into a struct tag") ||
         has("column \"", " cannot be written into a struct tag as it is") ||
         has("table \"", " cannot be written into a Go string literal as it is") ||
         (message.starts_with("table \"") &&
          message.find("\" cannot be named in GORM's Table(), which reads ") !=
              std::string::npos) ||
         has("column \"",
             " cannot be named in GORM's statements, which read a \".\" as a qualifier") ||
         (message.starts_with("tables \"") &&
          (message.find("\" both declare ") != std::string::npos ||
           message.find("\" both write ") != std::string::npos ||
           message.ends_with(", which Go refuses as a case-insensitive file name collision")));
}

std::map<std::string, std::string> filesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files[entry.path().string()] = readFile(entry.path().string());
  }
  return files;
}

void checkRound(unsigned long seed, int random_tables, const ModelStyle& model_style) {
  const std::string style(model_style.name());
  SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(random_tables) +
               " random tables, " + style + " style");
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createDatabase(schemaName());
  RecordedWarnings warnings;
  auto db = openDatabase(s->tcpLink(schemaName()), warnings);
  ASSERT_TRUE(db.has_value()) << db.error().message;

  for (const std::string& ddl : fixedTables()) ASSERT_EQ(run(*db, ddl), "") << ddl;
  TextMaker make(seed);
  TextMaker table_comments(~seed);
  int refused_by_server = 0;
  for (int i = 0; i < random_tables; ++i) {
    if (!run(*db, randomTable(make, table_comments)).empty()) ++refused_by_server;
  }
  const auto [tables, truth] = readSchema(*db);
  for (const auto& [table, columns] : truth) insertRows(*db, table, columns);

  // The project is a Go module built against the real GORM; the models go
  // to its package "model", where the user's code would build them.
  TempDir dir;
  const GormModule module(dir.path() + "/app", dir.path(), gormDsn(*s, schemaName()));
  writeFile(dir.path() + "/tabulon.json",
            "{\"style\": \"" + style + "\", " +
                singleEntryConfig(s->tcpLink(schemaName()), schemaName(), "app").substr(1));
  const RunResult first = runTabulon(dir.path());
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcomes outcomes = readOutcomes(first, tables);
  for (const char* name : {"名称_表", "2fa", "_", "\u01C6a_b"}) {
    EXPECT_EQ(outcomes.count(name) ? outcomes.at(name) : "missing", "") << name;
  }

  // The file of each path belongs to the last generated table that names it.
  std::map<std::string, std::string> owner;
  int generated = 0;
  for (const std::string& table : tables) {
    const auto it = outcomes.find(table);
    if (it == outcomes.end()) continue;
    if (!it->second.empty()) {
      EXPECT_TRUE(isRefusal(it->second)) << table << ": " << it->second;
      continue;
    }
    ++generated;
    const Result<std::string> file = modelFileName(table);
    ASSERT_TRUE(file.has_value()) << table;
    owner[module.root() + "/model/" + *file] = table;
  }
  std::vector<GoModel> models;
  std::vector<std::string> model_tables;
  for (const auto& [path, table] : owner) {
    const std::string file = readFile(path);
    ASSERT_NE(file.find("\t\tTable: \"" + table + "\",\n"), std::string::npos) << path;
    models.push_back({"model", modelStructName(file)});
    model_tables.push_back(table);
  }
  std::cout << "[ generated schema ] seed " << seed << ": " << tables.size() << " tables ("
            << refused_by_server << " more refused by the server), " << generated << " generated, "
            << owner.size() << " files\n";

  if (model_style.gofmtLayout()) {
    const RunResult gofmt = runProgram({"/usr/bin/gofmt", "-l", "model"}, module.root());
    EXPECT_EQ(gofmt.out + gofmt.err, "") << "gofmt would change these files";
  }
  const RunResult vet = module.go("vet ./...");
  ASSERT_EQ(vet.status, 0) << "go vet:\n" << vet.out << vet.err;
  EXPECT_EQ(module.filesLeftOutOfPackages(), std::vector<std::string>{});
  const std::vector<GormModelReport> reports = module.inspect(models, true);
  ASSERT_EQ(reports.size(), models.size());
  for (std::size_t i = 0; i < models.size(); ++i) {
    SCOPED_TRACE("table \"" + model_tables[i] + "\"");
    expectGormMapsColumns(reports[i], truth.at(model_tables[i]), model_style.copiesDefaults());
    EXPECT_EQ(reports[i].rows, 2);
    EXPECT_EQ(reports[i].read_error, "");
  }

  // A second run gives the same outcomes and the same bytes.
  const std::map<std::string, std::string> files = filesBelow(module.root() + "/model");
  const RunResult second = runTabulon(dir.path());
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(readOutcomes(second, tables), outcomes);
  EXPECT_TRUE(filesBelow(module.root() + "/model") == files) << "the second run changed files";

  // So do runs that read over several connections at once.
  for (const char* jobs : {"1", "4"}) {
    std::filesystem::remove_all(module.root() + "/model");
    const RunResult with_jobs = runProgram({tabulonBinary(), "--jobs", jobs}, dir.path());
    EXPECT_EQ(with_jobs.status, first.status) << jobs;
    EXPECT_EQ(with_jobs.out, first.out) << jobs;
    EXPECT_EQ(readOutcomes(with_jobs, tables), outcomes) << jobs;
    EXPECT_TRUE(filesBelow(module.root() + "/model") == files) << "--jobs " << jobs;
  }
}

TEST(GeneratedSchemaTest, EveryReportedFileVetsMapsEveryColumnAndRepeatsItsBytes) {
  const unsigned long seed = envNumber("TABULON_GENERATED_SEED", 20240611);
  const unsigned long rounds = envNumber("TABULON_GENERATED_ROUNDS", 1);
  const auto tables = static_cast<int>(envNumber("TABULON_GENERATED_TABLES", 200));
  for (unsigned long round = 0; round < rounds; ++round) {
    for (const ModelStyle* style : modelStyles()) checkRound(seed + round, tables, *style);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tabulon::testing
