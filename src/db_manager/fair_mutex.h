// A mutex that hands itself over in the order it was asked for. A worker that releases the
// lock between two batches and at once asks for it again would otherwise win it back nearly
// every time against a window command that has been waiting since before the batch began:
// std::mutex promises no order, and the releasing thread is already running. With tickets a
// waiting command gets the lock at the end of the batch that was running when it asked, so
// an import or a new sheet delays the window by one batch, not by however many it outruns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace gridlark {

class FairMutex {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(state_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
  }

  void unlock() {
    {
      std::lock_guard<std::mutex> guard(state_);
      ++serving_;
    }
    // Every waiter checks whether the turn is its own; there are only ever a few (the window
    // thread and the running workers).
    turn_.notify_all();
  }

  // How many threads wait behind the one whose turn it is.
  std::uint64_t waiting() {
    std::lock_guard<std::mutex> guard(state_);
    const std::uint64_t asked = next_ticket_ - serving_;  // the holder and those behind it
    return asked == 0 ? 0 : asked - 1;
  }

 private:
  std::mutex state_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace gridlark
