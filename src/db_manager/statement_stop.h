// Stopping a long statement from another thread, without the connection lock: the stop must
// reach a statement that holds the lock for as long as it runs.
//
// Stoppable commands draw a ticket when they are sent, in the order sent; a stop ends every
// stoppable command sent up to a ticket, whether it runs now or still waits for its turn or
// for the lock, and none sent after. A running one is ended with sqlite3_interrupt, which may
// be called from any thread while the connection is in use, but not once the connection has
// closed. The running statement's scope is therefore entered and left under the lock, and
// leaving it waits for every interrupt under way to return: the storage switch, which closes
// the connection, needs the lock, so it can never close a connection an interrupt still uses.
// SQLite clears an interrupt that lands before a statement starts, so while the scope lives a
// progress handler also looks at the stops every so many steps of the statement.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace gridlark {

class LockedConnection;

class StatementStop {
 public:
  // The ticket of a stoppable command being sent (from 1).
  std::uint64_t draw() noexcept;
  // The ticket of the last one sent so far (0: none).
  std::uint64_t last_drawn() const noexcept;
  // Stops every stoppable command whose ticket is at most `ticket`. Lock-free; any thread.
  void stop_through(std::uint64_t ticket) noexcept;
  bool stopped(std::uint64_t ticket) const noexcept;

  // The statement of the command with `ticket` runs on `locked`'s connection while this
  // lives; it must end before the lock is released (declare it after the LockedConnection).
  class Running {
   public:
    Running(StatementStop& owner, const LockedConnection& locked, std::uint64_t ticket) noexcept;
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    // Whether a stop for this command came before it began.
    bool stopped_before_start() const noexcept { return stopped_before_; }

   private:
    static int on_progress(void* self) noexcept;
    StatementStop& owner_;
    sqlite3* db_;
    std::uint64_t ticket_;
    bool stopped_before_ = false;
  };

 private:
  std::atomic<std::uint64_t> drawn_{0};
  std::atomic<std::uint64_t> stopped_through_{0};
  std::atomic<sqlite3*> running_{nullptr};
  std::atomic<std::uint64_t> running_ticket_{0};
  std::atomic<int> interrupting_{0};
};

}  // namespace gridlark
