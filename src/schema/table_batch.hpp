// Reading the columns of many tables in one query: a batch of tables, one
// round trip, each row routed to its table by its exact name.
#ifndef TABULON_SCHEMA_TABLE_BATCH_HPP_
#define TABULON_SCHEMA_TABLE_BATCH_HPP_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "schema/database.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

// The most tables read by one batch query: large enough that a far server
// costs few round trips, small enough that neither side holds much at once
// (with the batches read ahead, see ReaderPool).
inline constexpr std::size_t kMaxBatchTables = 128;

// The column query for `count` tables as `detail` says, with the schema and
// the table names bound ("TABLE_NAME IN (?, ...)": the server then opens
// only the tables named, after matching the names alone). The server
// compares names without regard to case, so rows of "Item" come back for
// "item" too: each row starts with TABLE_NAME and ORDINAL_POSITION, so that
// it goes to the table of exactly its name, then the values of
// kColumnsQuery; kFull adds COLUMN_TYPE and VERSION(), and after the column
// rows (UNION ALL, the schema and names bound again) a row per table with
// no ORDINAL_POSITION and the table's comment in the first value, so that
// a batch is read in one round trip in either style.
std::string batchColumnsQuery(std::size_t count, ColumnDetail detail);

// The table comments of `count` tables, limited the same way: TABLE_NAME
// and TABLE_COMMENT from INFORMATION_SCHEMA.TABLES.
std::string batchCommentsQuery(std::size_t count);

// The tables `names` of schema `db_name` (distinct names), each as
// describeTable gives it: the same columns in the same order, an unknown
// table with no columns, a row that cannot be scanned failing its table
// alone. kFull reads the comments in the same query, so no column row
// carries a subquery. A failed query fails the whole batch
// with its error; the handle stays open (or is left without a connection when the failure broke
// it).
[[nodiscard]] Result<std::vector<Result<TableDescription>>> describeTables(
    Database& db, std::string_view db_name, std::span<const std::string_view> names,
    ColumnDetail detail);

}  // namespace tabulon

#endif  // TABULON_SCHEMA_TABLE_BATCH_HPP_
