#include "db_manager/statement_stop.h"

#include <thread>

#include "db_manager/db_manager.h"

namespace gridlark {

namespace {
// Steps of the statement's program between two looks: cheap next to the steps themselves, and
// still thousands of looks a second.
constexpr int kProgressSteps = 1000;
}  // namespace

std::uint64_t StatementStop::draw() noexcept { return drawn_.fetch_add(1) + 1; }

std::uint64_t StatementStop::last_drawn() const noexcept { return drawn_.load(); }

bool StatementStop::stopped(std::uint64_t ticket) const noexcept {
  return ticket <= stopped_through_.load();
}

void StatementStop::stop_through(std::uint64_t ticket) noexcept {
  std::uint64_t seen = stopped_through_.load();
  while (seen < ticket && !stopped_through_.compare_exchange_weak(seen, ticket)) {
  }
  // Counted before the running statement is looked at: a scope that is being left sees the
  // count and waits, so the connection read here stays open until the interrupt returns.
  interrupting_.fetch_add(1);
  sqlite3* running = running_.load();
  if (running != nullptr && running_ticket_.load() <= ticket) sqlite3_interrupt(running);
  interrupting_.fetch_sub(1);
}

StatementStop::Running::Running(StatementStop& owner, const LockedConnection& locked,
                                std::uint64_t ticket) noexcept
    : owner_(owner), db_(locked.db()), ticket_(ticket) {
  sqlite3_progress_handler(db_, kProgressSteps, &Running::on_progress, this);
  owner_.running_ticket_.store(ticket);
  owner_.running_.store(db_);
  // Looked at after the statement is published: a stop either sees the statement or is seen
  // here, never neither.
  stopped_before_ = owner_.stopped(ticket);
}

int StatementStop::Running::on_progress(void* self) noexcept {
  const auto* running = static_cast<const Running*>(self);
  return running->owner_.stopped(running->ticket_) ? 1 : 0;
}

StatementStop::Running::~Running() {
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  owner_.running_.store(nullptr);
  // An interrupt that read the connection before it was withdrawn returns within moments.
  while (owner_.interrupting_.load() != 0) std::this_thread::yield();
}

}  // namespace gridlark
