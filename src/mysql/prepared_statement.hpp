// A server-side prepared statement with text parameters and text results:
// binding the parameters, preparing and executing in one flight where the
// server allows it, and reading each row into buffers bound once.
#ifndef TABULON_MYSQL_PREPARED_STATEMENT_HPP_
#define TABULON_MYSQL_PREPARED_STATEMENT_HPP_

#include <mysql.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

struct StatementCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StatementPtr = std::unique_ptr<MYSQL_STMT, StatementCloser>;

// Text values for the "?" markers of a statement, in order. The values are
// not copied: they must outlive the statement's execution.
class TextParams {
 public:
  explicit TextParams(std::span<const std::string_view> values);

  // Binds the values to `st` before the statement is prepared, declaring
  // their number, so that prepareAndExecute can send both commands at once.
  // False on a library error, which `st` then reports.
  [[nodiscard]] bool bindTo(MYSQL_STMT* st);

  // Binds the values to `st`, prepared already, for mysql_stmt_execute.
  // False on a library error (another number of markers, say), which `st`
  // then reports.
  [[nodiscard]] bool bindToPrepared(MYSQL_STMT* st);

 private:
  std::vector<MYSQL_BIND> binds_;
  std::vector<unsigned long> lengths_;
};

// Prepares `sql` on the server and executes it with the parameters bound by
// TextParams::bindTo. The library sends the prepare and the execute in one
// flight where the server accepts that (MariaDB 10.2 and later, on a
// connection without compression); otherwise it waits for the prepare's
// answer before it sends the execute. The server sees the same prepared
// statement with the same bound values either way. A number of values that
// differs from the number of markers fails. False on failure, which `st`
// reports (or, for a lost connection, the connection).
[[nodiscard]] bool prepareAndExecute(MYSQL_STMT* st, std::string_view sql);

// The result rows of an executed statement, as text. Every column is bound
// once to a buffer of kInlineValueBytes, so a row whose values all fit
// takes a single fetch; a longer value is fetched again on its own, into a
// buffer of its exact length.
class TextRows {
 public:
  static constexpr std::size_t kInlineValueBytes = 256;

  // Binds the result columns of `st` (after its execution). False on a
  // library error, which `st` then reports.
  [[nodiscard]] bool bindTo(MYSQL_STMT* st);

  enum class Step { kRow, kEnd, kFailed };
  // Reads the next row. After kRow, values() holds it until the next call;
  // kFailed leaves the error with `st` (or its connection).
  Step next(MYSQL_STMT* st);

  // The current row: each value as text, or nullopt for SQL NULL.
  std::span<const std::optional<std::string_view>> values() const { return values_; }

 private:
  struct Cell {
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool truncated = 0;
    std::string long_value;  // a value longer than its inline buffer
  };

  bool readLongValue(MYSQL_STMT* st, unsigned int column);

  std::vector<MYSQL_BIND> binds_;
  std::vector<Cell> cells_;
  std::unique_ptr<char[]> inline_;
  std::vector<std::optional<std::string_view>> values_;
};

}  // namespace tabulon

#endif  // TABULON_MYSQL_PREPARED_STATEMENT_HPP_
