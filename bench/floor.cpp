// tabulon_floor: the network work that tabulon cannot avoid, and nothing else.
//
//   tabulon_floor (--host HOST --port PORT | --socket PATH) --user USER
//                 --password PASSWORD --db NAME [--single]
//
// Default mode does what tabulon does on the wire for one database entry: one
// connection that runs "SHOW TABLES", then for every table a fresh connection
// that prepares the column query, binds the schema and table name, reads every
// row with the two-step fetch and closes. It derives nothing and writes no
// files, so its cost is the floor for tabulon's own.
//
// --single is the lower bound of any design: one connection running one
// query over INFORMATION_SCHEMA.COLUMNS for the whole schema.
//
// On success prints "tables N rows R bytes B" (the values read) and exits 0;
// a server or client error is printed to standard error with exit status 1,
// a bad command line gives exit status 2.
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "schema/columns.hpp"

namespace {

using tabulon::Error;
using tabulon::Result;

// The whole schema in one statement, in the order a generator would need it.
constexpr std::string_view kSingleQuery =
    "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, COLUMN_DEFAULT, "
    "COLUMN_COMMENT, EXTRA FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? "
    "ORDER BY TABLE_NAME, ORDINAL_POSITION";

struct Target {
  std::string host;
  unsigned int port = 0;
  std::string socket;  // empty for TCP
  std::string user;
  std::string password;
  std::string db;
  bool single = false;
};

struct Totals {
  std::size_t tables = 0;
  std::size_t rows = 0;
  std::size_t bytes = 0;
};

struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MysqlPtr = std::unique_ptr<MYSQL, MysqlCloser>;

struct StatementCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StatementPtr = std::unique_ptr<MYSQL_STMT, StatementCloser>;

struct ResultCloser {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

Error mysqlError(MYSQL* m) {
  return Error{"Error " + std::to_string(mysql_errno(m)) + " (" + mysql_sqlstate(m) +
               "): " + mysql_error(m)};
}

Error statementError(MYSQL_STMT* s) {
  return Error{"Error " + std::to_string(mysql_stmt_errno(s)) + " (" + mysql_stmt_sqlstate(s) +
               "): " + mysql_stmt_error(s)};
}

// The same options tabulon's connection set-up gives the library.
Result<MysqlPtr> connect(const Target& t) {
  MysqlPtr mysql(mysql_init(nullptr));
  if (!mysql) return tabulon::fail("out of memory");
  MYSQL* m = mysql.get();
  const unsigned int no_local_infile = 0;
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_infile);
  const unsigned int protocol = t.socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const char* host = t.socket.empty() ? t.host.c_str() : "localhost";
  const char* socket = t.socket.empty() ? nullptr : t.socket.c_str();
  if (!mysql_real_connect(m, host, t.user.c_str(), t.password.c_str(), t.db.c_str(), t.port, socket,
                          0)) {
    return std::unexpected(mysqlError(m));
  }
  return mysql;
}

Result<std::vector<std::string>> listTables(const Target& t) {
  auto mysql = connect(t);
  if (!mysql) return std::unexpected(mysql.error());
  MYSQL* m = mysql->get();
  constexpr std::string_view kShowTables = "SHOW TABLES";
  if (mysql_real_query(m, kShowTables.data(), kShowTables.size()) != 0) {
    return std::unexpected(mysqlError(m));
  }
  std::unique_ptr<MYSQL_RES, ResultCloser> result(mysql_use_result(m));
  if (!result) return std::unexpected(mysqlError(m));
  std::vector<std::string> names;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    names.emplace_back(row[0] ? row[0] : "", row[0] ? lengths[0] : 0);
  }
  if (mysql_errno(m) != 0) return std::unexpected(mysqlError(m));
  return names;
}

// The floor keeps its own bare fetch code on purpose, rather than calling
// tabulon's, so that it measures the client library without tabulon's code.
//
// Prepares `sql`, binds `params` as text and reads every row: a first fetch
// into zero-sized buffers learns each value's length, then each non-NULL
// value is fetched into a buffer of that size.
// With `first_column_is_table`, each change of the first column's value
// counts as one more table.
Result<void> runPrepared(MYSQL* m, std::string_view sql, std::span<const std::string_view> params,
                         bool first_column_is_table, Totals& totals) {
  StatementPtr stmt(mysql_stmt_init(m));
  if (!stmt) return std::unexpected(mysqlError(m));
  MYSQL_STMT* st = stmt.get();
  if (mysql_stmt_prepare(st, sql.data(), sql.size()) != 0) {
    return std::unexpected(statementError(st));
  }
  std::vector<MYSQL_BIND> in(params.size());
  std::vector<unsigned long> in_lengths(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    in_lengths[i] = params[i].size();
    in[i].buffer_type = MYSQL_TYPE_STRING;
    in[i].buffer = const_cast<char*>(params[i].data());
    in[i].buffer_length = in_lengths[i];
    in[i].length = &in_lengths[i];
  }
  if (mysql_stmt_bind_param(st, in.data()) != 0 || mysql_stmt_execute(st) != 0) {
    return std::unexpected(statementError(st));
  }

  const unsigned int width = mysql_stmt_field_count(st);
  std::vector<MYSQL_BIND> out(width);
  std::vector<unsigned long> lengths(width);
  std::vector<my_bool> is_null(width), truncated(width);
  for (unsigned int i = 0; i < width; ++i) {
    out[i].buffer_type = MYSQL_TYPE_STRING;
    out[i].length = &lengths[i];
    out[i].is_null = &is_null[i];
    out[i].error = &truncated[i];
  }
  if (mysql_stmt_bind_result(st, out.data()) != 0) return std::unexpected(statementError(st));

  std::string value;
  std::string last_table;
  for (;;) {
    const int rc = mysql_stmt_fetch(st);
    if (rc == MYSQL_NO_DATA) break;
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return std::unexpected(statementError(st));
    ++totals.rows;
    for (unsigned int i = 0; i < width; ++i) {
      if (is_null[i] || lengths[i] == 0) continue;
      value.resize(lengths[i]);
      MYSQL_BIND one{};
      unsigned long got = 0;
      one.buffer_type = MYSQL_TYPE_STRING;
      one.buffer = value.data();
      one.buffer_length = lengths[i];
      one.length = &got;
      if (mysql_stmt_fetch_column(st, &one, i, 0) != 0) {
        return std::unexpected(statementError(st));
      }
      totals.bytes += got;
      if (i == 0 && first_column_is_table && value != last_table) {
        last_table = value;
        ++totals.tables;
      }
    }
  }
  return {};
}

Result<Totals> perTable(const Target& t) {
  auto names = listTables(t);
  if (!names) return std::unexpected(names.error());
  Totals totals;
  for (const std::string& name : *names) {
    // A fresh connection per table, closed before the next one opens.
    auto mysql = connect(t);
    if (!mysql) return std::unexpected(mysql.error());
    const std::string_view params[] = {t.db, name};
    if (auto read = runPrepared(mysql->get(), tabulon::kColumnsQuery, params, false, totals);
        !read) {
      return std::unexpected(read.error());
    }
    ++totals.tables;
  }
  return totals;
}

Result<Totals> singleQuery(const Target& t) {
  auto mysql = connect(t);
  if (!mysql) return std::unexpected(mysql.error());
  Totals totals;
  const std::string_view params[] = {t.db};
  if (auto read = runPrepared(mysql->get(), kSingleQuery, params, true, totals); !read) {
    return std::unexpected(read.error());
  }
  return totals;
}

int usage() {
  std::fputs(
      "usage: tabulon_floor (--host HOST --port PORT | --socket PATH) --user USER\n"
      "                     --password PASSWORD --db NAME [--single]\n",
      stderr);
  return 2;
}

// Fills `t` from the command line; false on anything it does not know.
bool parseArgs(int argc, char** argv, Target& t) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--single") {
      t.single = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (flag == "--host") {
      t.host = value;
    } else if (flag == "--port") {
      char* end = nullptr;
      const unsigned long port = std::strtoul(value, &end, 10);
      if (*value == '\0' || *end != '\0' || port == 0 || port > 65535) return false;
      t.port = static_cast<unsigned int>(port);
    } else if (flag == "--socket") {
      t.socket = value;
    } else if (flag == "--user") {
      t.user = value;
    } else if (flag == "--password") {
      t.password = value;
    } else if (flag == "--db") {
      t.db = value;
    } else {
      return false;
    }
  }
  const bool tcp = !t.host.empty() && t.port != 0;
  return tcp != !t.socket.empty() && !t.db.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Target target;
  if (!parseArgs(argc, argv, target)) return usage();
  auto totals = target.single ? singleQuery(target) : perTable(target);
  mysql_library_end();
  if (!totals) {
    std::fprintf(stderr, "tabulon_floor: %s\n", totals.error().message.c_str());
    return 1;
  }
  std::printf("tables %zu rows %zu bytes %zu\n", totals->tables, totals->rows, totals->bytes);
  return 0;
}
