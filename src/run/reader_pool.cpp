#include "run/reader_pool.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "output/temporary_files.hpp"
#include "schema/table_batch.hpp"

namespace tabulon {

// Keeps the warnings of one thread's connection until they are handed over
// with the listing or the table they belong to.
class ReaderPool::HeldWarnings final : public WarningSink {
 public:
  void warn(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> take() { return std::exchange(messages, {}); }
  std::vector<std::string> messages;
};

std::size_t ReaderPool::batchSize(std::size_t tables, int jobs) {
  const auto connections = static_cast<std::size_t>(std::max(jobs, 1));
  return std::clamp<std::size_t>((tables + connections - 1) / connections, 1, kMaxBatchTables);
}

ReaderPool::ReaderPool(SchemaSource& schema, std::string_view link, std::string_view db_name,
                       const ListingExtras& extras, int jobs)
    : schema_(schema), link_(link), db_name_(db_name), extras_(extras), jobs_(std::max(jobs, 1)) {
  threads_.reserve(static_cast<std::size_t>(jobs_));
  // The readers leave SIGINT, SIGTERM and SIGHUP to this thread, which
  // writes the files and so knows which temporary file to remove.
  const InterruptsBlocked blocked;
  for (int k = 0; k < jobs_; ++k) threads_.emplace_back([this, k] { work(k == 0); });
}

ReaderPool::~ReaderPool() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

ListingRead ReaderPool::listing() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return listing_.has_value(); });
  return std::move(*listing_);
}

void ReaderPool::readTables(std::vector<std::string_view> tables, ColumnDetail detail) {
  {
    const std::lock_guard lock(mutex_);
    tables_ = std::move(tables);
    detail_ = detail;
    batch_ = batchSize(tables_.size(), jobs_);
    window_ = (static_cast<std::size_t>(jobs_) + 1) * batch_;
    started_ = true;
  }
  changed_.notify_all();
}

TableRead ReaderPool::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_.contains(consumed_); });
  auto node = done_.extract(consumed_);
  ++consumed_;
  changed_.notify_all();  // the window moved on
  return std::move(node.mapped());
}

std::vector<std::string> ReaderPool::finish() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  const std::lock_guard lock(mutex_);
  return std::exchange(closing_warnings_, {});
}

bool ReaderPool::hasWork() const {
  return started_ && (!retry_.empty() || (next_ < tables_.size() && next_ < consumed_ + window_));
}

std::size_t ReaderPool::take() {
  // A handed-back batch comes before every later one.
  if (!retry_.empty()) return retry_.extract(retry_.begin()).value();
  const std::size_t first = next_;
  next_ = std::min(next_ + batch_, tables_.size());
  return first;
}

void ReaderPool::list(Reader& reader, HeldWarnings& held, bool& counted_open,
                      std::unique_lock<std::mutex>& lock) {
  Result<TableListing> listed = std::unexpected(Error{});
  if (!reader) {
    listed = std::unexpected(reader.error());
  } else {
    // Nothing else is open or being set up yet, so a refusal for the
    // connection limit is this set-up's error, as any other.
    auto up = setUp(**reader, lock);
    if (up) {
      counted_open = true;
      first_up_ = true;
    }
    changed_.notify_all();
    lock.unlock();
    listed = up ? (*reader)->listTables(db_name_, extras_)
                : Result<TableListing>(std::unexpected(std::move(up.error())));
    if (counted_open && !(*reader)->isConnected()) {
      lock.lock();
      --open_;
      counted_open = false;
      lock.unlock();
    }
  }
  lock.lock();
  listing_.emplace(ListingRead{.listing = std::move(listed), .warnings = held.take()});
  changed_.notify_all();
  lock.unlock();
}

Result<void> ReaderPool::setUp(ColumnReader& reader, std::unique_lock<std::mutex>& lock) {
  lock.lock();
  ++connecting_;
  lock.unlock();
  auto up = reader.connect();
  lock.lock();
  --connecting_;
  if (up) ++open_;
  return up;
}

std::optional<Result<void>> ReaderPool::connect(ColumnReader& reader, WarningSink& warnings,
                                                std::unique_lock<std::mutex>& lock) {
  auto up = setUp(reader, lock);
  bool hand_back = false;
  if (!up && up.error().kind == ErrorKind::kConnectionLimit) {
    // Wait until the other set-ups under way have settled: a connection
    // that another thread holds decides whether this thread is needed at
    // all.
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ > 0 || connecting_ == 0; });
    hand_back = open_ > 0;
    if (hand_back && !limit_warned_) {
      limit_warned_ = true;
      warnings.warn("the server refused one more connection (" + up.error().message +
                    "); going on with the " + std::to_string(open_) + " it accepted");
    }
  }
  changed_.notify_all();
  lock.unlock();
  if (hand_back) return std::nullopt;
  return up;
}

std::optional<ReaderPool::BatchRead> ReaderPool::readBatch(ColumnReader& reader, std::size_t index,
                                                           WarningSink& warnings,
                                                           bool& counted_open,
                                                           std::unique_lock<std::mutex>& lock) {
  if (!reader.isConnected()) {
    // A kept connection the server closed while it sat idle is no longer
    // counted; the set-up below replaces it, and the batch is read on the
    // new one.
    if (counted_open) {
      lock.lock();
      --open_;
      counted_open = false;
      lock.unlock();
    }
    auto up = connect(reader, warnings, lock);
    if (!up) return std::nullopt;
    if (!*up) return BatchRead(std::unexpected(std::move(up->error())));
    counted_open = true;
  }
  const std::size_t end = std::min(index + batch_, tables_.size());
  const std::span<const std::string_view> names(tables_.data() + index, end - index);
  auto table = reader.describeTables(db_name_, names, detail_);
  if (!reader.isConnected()) {
    lock.lock();
    --open_;
    counted_open = false;
    lock.unlock();
  }
  return table;
}

void ReaderPool::work(bool first) {
  HeldWarnings held;
  // Made and dropped on this thread, as the client library wants it.
  Reader reader = schema_.openReader(link_, held);
  bool counted_open = false;  // this thread's connection is in open_
  // A set-up made before the thread had a batch that failed: the error of
  // the next batch it takes.
  std::optional<Error> set_up_failure;
  bool ended = false;  // refused for the connection limit before any batch
  std::unique_lock lock(mutex_, std::defer_lock);
  if (first) {
    list(reader, held, counted_open, lock);
  } else {
    lock.lock();
    changed_.wait(lock, [&] { return stop_ || first_up_; });
    const bool set_up = !stop_ && reader;
    lock.unlock();
    if (set_up) {
      auto up = connect(**reader, held, lock);
      if (!up) {
        ended = true;
      } else if (*up) {
        counted_open = true;
      } else {
        set_up_failure = std::move(up->error());
      }
    }
  }
  lock.lock();
  if (ended) {
    for (std::string& message : held.take()) unclaimed_.push_back(std::move(message));
  }
  while (!ended) {
    // Idle threads stay until every table is read: one that ends early
    // could leave a handed-back batch without a reader.
    changed_.wait(lock,
                  [&] { return stop_ || hasWork() || (started_ && produced_ == tables_.size()); });
    if (stop_ || !hasWork()) break;
    const std::size_t index = take();
    // Warnings given earlier come first: those of a thread that ended
    // without a batch, those of the batch's earlier reader.
    std::vector<std::string> earlier = std::exchange(unclaimed_, {});
    if (auto it = carried_.find(index); it != carried_.end()) {
      std::ranges::move(it->second, std::back_inserter(earlier));
      carried_.erase(it);
    }
    held.messages.insert(held.messages.begin(), std::make_move_iterator(earlier.begin()),
                         std::make_move_iterator(earlier.end()));
    lock.unlock();
    std::optional<BatchRead> batch;
    if (!reader) {
      batch = BatchRead(std::unexpected(reader.error()));
    } else if (set_up_failure) {
      batch = BatchRead(std::unexpected(std::move(*set_up_failure)));
      set_up_failure.reset();
    } else {
      batch = readBatch(**reader, index, held, counted_open, lock);
    }
    lock.lock();
    if (!batch) {
      carried_[index] = held.take();
      retry_.insert(index);
      changed_.notify_all();
      break;
    }
    const std::size_t end = std::min(index + batch_, tables_.size());
    for (std::size_t i = index; i < end; ++i) {
      TableRead done{.table = *batch ? std::move((**batch)[i - index])
                                     : Result<TableDescription>(std::unexpected(batch->error())),
                     .warnings = {}};
      if (i == index) done.warnings = held.take();
      done_.emplace(i, std::move(done));
    }
    produced_ += end - index;
    changed_.notify_all();
  }
  if (counted_open) --open_;
  lock.unlock();
  reader = std::unexpected(Error{});  // closes the connection here, on its thread
  lock.lock();
  for (std::string& message : held.take()) closing_warnings_.push_back(std::move(message));
  // Nobody is left to take them with a batch.
  if (stop_ || produced_ == tables_.size()) {
    for (std::string& message : std::exchange(unclaimed_, {})) {
      closing_warnings_.push_back(std::move(message));
    }
  }
}

}  // namespace tabulon
