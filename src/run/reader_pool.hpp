// Listing an entry's tables and reading their columns over several
// connections at once, for --jobs: one thread per connection, the first of
// which lists while the others connect; batches of tables handed out in
// listing order, results handed back table by table in listing order.
#ifndef TABULON_RUN_READER_POOL_HPP_
#define TABULON_RUN_READER_POOL_HPP_

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "error.hpp"
#include "run/ports.hpp"
#include "schema/table_description.hpp"

namespace tabulon {

// The outcome of reading one table.
struct TableRead {
  Result<TableDescription> table;
  // The connection layer's warnings while the table was read, including
  // those of setting up the connection that read it, in order.
  std::vector<std::string> warnings;
};

// The entry's listing, with the connection layer's warnings while it was
// read (the set-up of its connection included), in order.
struct ListingRead {
  Result<TableListing> listing;
  std::vector<std::string> warnings;
};

// Lists schema `db_name` and reads the columns of the tables it is then
// given, over up to `jobs` connections to `link`, one thread each, each with
// a ColumnReader of its own that keeps its connection from one batch to the
// next.
//
// The first thread sets up its connection and reads the listing (`extras`).
// The others set theirs up as soon as the first has logged in, while it
// lists, so that they are ready when the tables are known; they wait for
// that login so that a login the server refuses is tried once, not once
// per connection. The first thread's connection then reads tables like the
// others.
//
// The tables handed to readTables are cut into batches of consecutive
// tables (batchSize), each read by one query (ColumnReader::describeTables);
// the next batch in order goes to whichever thread is free. At most `jobs`
// + 1 batches are read ahead of the table next() hands back (one in flight
// per connection and one ready), so memory does not grow with the number
// of tables.
//
// Faults: a table whose own read fails gets that error; a batch whose read
// fails as a whole gives its error to every table of the batch, and a
// broken connection is set up anew for the thread's next batch; a set-up
// that fails fails the next batch its thread takes. The warnings of a batch
// go with its first table. A kept connection that the server closed while
// idle (wait_timeout) is found by the reader's check before its next batch
// (checkConnLiveness) and replaced like a broken one, so that batch is read
// on the new connection. Except: a set-up refused for the server's
// connection limit while another thread has a connection open ends its
// thread, and the batch it held, if any, goes to another thread, after one
// warning (the first such refusal only), which comes with the next batch
// handed out.
class ReaderPool {
 public:
  // Tables per batch for `tables` tables over `jobs` connections: enough
  // that every connection gets a batch, at most kMaxBatchTables.
  static std::size_t batchSize(std::size_t tables, int jobs);

  // Starts the threads; the first one lists at once. `extras` (and what it
  // views) must stay valid until listing() has returned.
  ReaderPool(SchemaSource& schema, std::string_view link, std::string_view db_name,
             const ListingExtras& extras, int jobs);
  // Stops handing out tables and waits for every thread; a thread finishes
  // the set-up or the batch it is in first.
  ~ReaderPool();
  ReaderPool(const ReaderPool&) = delete;
  ReaderPool& operator=(const ReaderPool&) = delete;

  // The listing, once the first thread has read it. Call it once.
  ListingRead listing();

  // Has `tables` (names in listing order, viewed, not copied) read as
  // `detail` says. Call it once, after listing(); without it the threads
  // read nothing and end when the pool is dropped.
  void readTables(std::vector<std::string_view> tables, ColumnDetail detail);

  // The read of the next table in listing order, once it is done. Call it
  // once per table.
  TableRead next();

  // Waits for every thread to end (after next() has handed out the last
  // table) and returns the warnings given after the threads' last tables,
  // while their connections closed.
  std::vector<std::string> finish();

 private:
  class HeldWarnings;
  using Reader = Result<std::unique_ptr<ColumnReader>>;
  using BatchRead = Result<std::vector<Result<TableDescription>>>;

  void work(bool first);
  // The first thread's set-up and listing, published for listing().
  // Called and returns without the lock.
  void list(Reader& reader, HeldWarnings& held, bool& counted_open,
            std::unique_lock<std::mutex>& lock);
  // Sets up the reader's connection, counted in connecting_ meanwhile and in
  // open_ once up. Called without the lock; returns with it.
  Result<void> setUp(ColumnReader& reader, std::unique_lock<std::mutex>& lock);
  // setUp for a reading thread. Empty when the server refused the
  // connection for its connection limit while another thread has one open:
  // the thread ends. Called and returns without the lock.
  std::optional<Result<void>> connect(ColumnReader& reader, WarningSink& warnings,
                                      std::unique_lock<std::mutex>& lock);
  // Reads the batch that starts at table `index` over the reader's
  // connection, set up first when there is none; empty when the batch goes
  // back (see connect). Keeps `counted_open` and open_ in step with the
  // connection. Called and returns without the lock.
  std::optional<BatchRead> readBatch(ColumnReader& reader, std::size_t index, WarningSink& warnings,
                                     bool& counted_open, std::unique_lock<std::mutex>& lock);
  // Under the lock: whether a thread may take a batch now, and the first
  // table of the one it takes.
  bool hasWork() const;
  std::size_t take();

  SchemaSource& schema_;
  const std::string_view link_;
  const std::string_view db_name_;
  const ListingExtras extras_;
  const int jobs_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool first_up_ = false;  // the first thread has logged in
  std::optional<ListingRead> listing_;
  // Set once by readTables.
  bool started_ = false;
  std::vector<std::string_view> tables_;
  ColumnDetail detail_ = ColumnDetail::kClassic;
  std::size_t batch_ = 1;   // tables per batch
  std::size_t window_ = 1;  // tables read ahead of next()

  std::size_t next_ = 0;         // the first table never handed out
  std::set<std::size_t> retry_;  // batches handed back by a thread that ended
  std::size_t consumed_ = 0;     // tables next() has returned
  std::size_t produced_ = 0;     // tables whose read is done
  std::map<std::size_t, TableRead> done_;
  // Warnings of a handed-back batch, for whoever reads it next.
  std::map<std::size_t, std::vector<std::string>> carried_;
  // Warnings of a thread that ended before it took a batch, for the next
  // batch handed out.
  std::vector<std::string> unclaimed_;
  std::vector<std::string> closing_warnings_;
  int open_ = 0;        // connections up now
  int connecting_ = 0;  // set-ups under way
  bool limit_warned_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: the threads see everything above
};

}  // namespace tabulon

#endif  // TABULON_RUN_READER_POOL_HPP_
