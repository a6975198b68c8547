#include "run/reader_pool.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "output/temporary_files.hpp"
#include "schema/table_batch.hpp"

namespace tabulon {
namespace {

// Keeps the warnings of one thread's connection until they are handed over
// with the table they belong to.
class HeldWarnings final : public WarningSink {
 public:
  void warn(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> take() { return std::exchange(messages, {}); }
  std::vector<std::string> messages;
};

}  // namespace

std::size_t ReaderPool::batchSize(std::size_t tables, int jobs) {
  const auto connections = static_cast<std::size_t>(std::max(jobs, 1));
  return std::clamp<std::size_t>((tables + connections - 1) / connections, 1, kMaxBatchTables);
}

ReaderPool::ReaderPool(SchemaSource& schema, std::string_view link, std::string_view db_name,
                       ColumnDetail detail, std::vector<std::string_view> tables, int jobs)
    : schema_(schema),
      link_(link),
      db_name_(db_name),
      detail_(detail),
      tables_(std::move(tables)),
      batch_(batchSize(tables_.size(), jobs)),
      window_((static_cast<std::size_t>(std::max(jobs, 1)) + 1) * batch_) {
  const std::size_t batches = (tables_.size() + batch_ - 1) / batch_;
  const std::size_t threads = std::min(batches, static_cast<std::size_t>(std::max(jobs, 1)));
  threads_.reserve(threads);
  // The readers leave SIGINT, SIGTERM and SIGHUP to this thread, which
  // writes the files and so knows which temporary file to remove.
  const InterruptsBlocked blocked;
  for (std::size_t k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
}

ReaderPool::~ReaderPool() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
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
  return !retry_.empty() || (next_ < tables_.size() && next_ < consumed_ + window_);
}

std::size_t ReaderPool::take() {
  // A handed-back batch comes before every later one.
  if (!retry_.empty()) return retry_.extract(retry_.begin()).value();
  const std::size_t first = next_;
  next_ = std::min(next_ + batch_, tables_.size());
  return first;
}

std::optional<Result<void>> ReaderPool::connect(ColumnReader& reader, WarningSink& warnings,
                                                std::unique_lock<std::mutex>& lock) {
  lock.lock();
  ++connecting_;
  lock.unlock();
  auto up = reader.connect();
  lock.lock();
  --connecting_;
  bool hand_back = false;
  if (up) {
    ++open_;
  } else if (up.error().kind == ErrorKind::kConnectionLimit) {
    // Wait until the other set-ups under way have settled: a connection
    // that another thread holds decides whether this table needs this
    // thread at all.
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

std::optional<Result<std::vector<Result<TableDescription>>>> ReaderPool::read(
    ColumnReader& reader, std::size_t index, WarningSink& warnings, bool& counted_open,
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
    if (!*up) {
      return Result<std::vector<Result<TableDescription>>>(std::unexpected(std::move(up->error())));
    }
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

void ReaderPool::work() {
  HeldWarnings held;
  // Made and dropped on this thread, as the client library wants it.
  auto reader = schema_.openReader(link_, held);
  bool counted_open = false;  // this thread's connection is in open_
  std::unique_lock lock(mutex_);
  for (;;) {
    // Idle threads stay until every table is read: one that ends early
    // could leave a handed-back batch without a reader.
    changed_.wait(lock, [&] { return stop_ || hasWork() || produced_ == tables_.size(); });
    if (stop_ || !hasWork()) break;
    const std::size_t index = take();
    if (auto it = carried_.find(index); it != carried_.end()) {
      held.messages = std::move(it->second);
      carried_.erase(it);
    }
    lock.unlock();
    auto batch =
        reader ? read(**reader, index, held, counted_open, lock)
               : Result<std::vector<Result<TableDescription>>>(std::unexpected(reader.error()));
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
}

}  // namespace tabulon
