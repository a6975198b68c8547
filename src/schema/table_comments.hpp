// Table comments, read for many tables in one query, so that no column
// query carries a lookup of its table's comment.
#ifndef TABULON_SCHEMA_TABLE_COMMENTS_HPP_
#define TABULON_SCHEMA_TABLE_COMMENTS_HPP_

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "error.hpp"
#include "schema/database.hpp"

namespace tabulon {

// TABLE_COMMENT by exact table name. A table without a row in
// INFORMATION_SCHEMA.TABLES, or whose comment is NULL (MySQL reports none
// for some tables), has no entry: it reads as an empty comment.
using TableComments = std::unordered_map<std::string, std::string>;

// The comment of `table` in `comments`; empty when it has none.
std::string_view commentOf(const TableComments& comments, std::string_view table);

// The comments of the tables of schema `db_name` that `only` names, or of
// every table of the schema when `only` is empty. The names are bound, in
// queries of at most kMaxBatchTables names each. The server compares names
// without regard to case: each row goes to the table of exactly its name,
// and a row of a table that `only` does not name is left out. Fails with
// the first query's error (or "sql: Scan error ..." for a NULL name), the
// comments read so far discarded; the handle stays open.
[[nodiscard]] Result<TableComments> getTableComments(Database& db, std::string_view db_name,
                                                     std::span<const std::string_view> only);

// getTableComments into `comments`, which it empties first (and leaves
// empty on a failure).
[[nodiscard]] Result<void> readTableComments(Database& db, std::string_view db_name,
                                             std::span<const std::string_view> only,
                                             TableComments& comments);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLE_COMMENTS_HPP_
