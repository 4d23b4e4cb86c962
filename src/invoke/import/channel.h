// What the import's line parser hands to its batch inserter: batches of parsed rows, and the
// bounded channel that carries them from the reader's thread to the inserter's thread.
//
// A batch keeps its rows flat (one text arena, one list of cells, one list of rows) so that
// filling it costs no allocation per row once its buffers have grown, and all its rows share
// one immutable snapshot of the sheet's column names instead of copying the lists per row.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridlark {

// The sheet's field columns as they stood when a row was made: the k-th entries are col_k,
// col_k_real and col_k_date. The lists only grow by appending, so the names of a row of width
// w are the first w entries of every later snapshot.
struct ColumnNames {
  std::vector<std::string> text;
  std::vector<std::string> real;
  std::vector<std::string> date;

  std::uint32_t width() const noexcept { return static_cast<std::uint32_t>(text.size()); }
};

using ColumnSnapshot = std::shared_ptr<const ColumnNames>;

// One field of a row: its text (a slice of the batch's arena) and what the parser read from it.
struct ImportCell {
  std::size_t text_offset = 0;
  std::size_t text_length = 0;
  double real = 0.0;
  std::int64_t date = 0;
  bool has_real = false;
  bool has_date = false;
};

// One parsed line: `width` cells from `first_cell` on, stored under the first `width` names of
// the batch's column snapshot, at `ordinal` (the physical line number that completed it).
struct ImportRow {
  double ordinal = 0.0;
  std::uint32_t width = 0;
  std::size_t first_cell = 0;
};

struct ImportBatch {
  ColumnSnapshot columns;  // at least as wide as every row of the batch
  std::vector<ImportRow> rows;
  std::vector<ImportCell> cells;
  std::string text;

  bool empty() const noexcept { return rows.empty(); }
  std::string_view cell_text(const ImportCell& cell) const noexcept {
    return std::string_view(text).substr(cell.text_offset, cell.text_length);
  }
};

// Single producer (the reader's parser), single consumer (the inserter). Bounded: a send waits
// while `capacity` batches are queued, so a parser that outruns the database waits instead of
// holding the whole file in memory. The inserter can stop receiving (a failed statement); then
// every waiting and later send fails at once, so the reader never waits for a dead consumer.
class ImportChannel {
 public:
  explicit ImportChannel(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Queues `batch`, waiting while the channel is full. False when the receiver has stopped (the
  // batch is dropped) or the channel was closed.
  bool send(ImportBatch&& batch) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return queue_.size() < capacity_ || stopped_ || closed_; });
    if (stopped_ || closed_) return false;
    queue_.push_back(std::move(batch));
    not_empty_.notify_one();
    return true;
  }

  // The next batch, waiting while the channel is empty; nullopt once it is closed and drained.
  std::optional<ImportBatch> receive() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return std::nullopt;
    ImportBatch next = std::move(queue_.front());
    queue_.pop_front();
    not_full_.notify_one();
    return next;
  }

  // The sender is done: the receiver still gets every queued batch, then nullopt.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    not_empty_.notify_all();
    not_full_.notify_all();
  }

  // The receiver gives up with `failure`: queued batches are dropped and senders fail.
  void stop_receiving(std::string failure) {
    std::lock_guard lock(mutex_);
    if (!stopped_) failure_ = std::move(failure);
    stopped_ = true;
    queue_.clear();
    not_full_.notify_all();
  }

  // Why the receiver stopped, if it did.
  std::optional<std::string> failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

  std::size_t capacity() const noexcept { return capacity_; }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<ImportBatch> queue_;
  bool closed_ = false;
  bool stopped_ = false;
  std::optional<std::string> failure_;
};

// The sending end: closes the channel when it goes away, so no path of the reader can leave the
// inserter waiting for batches that never come.
class ImportSender {
 public:
  ImportSender() = default;
  explicit ImportSender(std::shared_ptr<ImportChannel> channel) : channel_(std::move(channel)) {}
  ImportSender(ImportSender&&) noexcept = default;
  ImportSender& operator=(ImportSender&& other) noexcept {
    if (this != &other) {
      close();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ImportSender(const ImportSender&) = delete;
  ImportSender& operator=(const ImportSender&) = delete;
  ~ImportSender() { close(); }

  bool send(ImportBatch&& batch) { return channel_ != nullptr && channel_->send(std::move(batch)); }
  void close() {
    if (channel_ != nullptr) channel_->close();
    channel_.reset();
  }
  // The receiver's failure, if it stopped; nullopt while it works (or without a channel).
  std::optional<std::string> receiver_failure() const {
    return channel_ != nullptr ? channel_->failure() : std::nullopt;
  }

 private:
  std::shared_ptr<ImportChannel> channel_;
};

}  // namespace gridlark
