// A command that waits for the connection lock gets it at the end of the worker's hold under
// way: a worker that releases the lock between two batches and at once asks again waits
// behind it, instead of winning the lock back batch after batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/db_manager.h"

namespace gridlark {
namespace {

void wait_for_waiting_commands(SharedConnection& conn, int count) {
  while (conn.commands_waiting() < count) std::this_thread::yield();
}

TEST(LockTurns, AWaitingCommandGoesBeforeTheWorkersNextBatch) {
  DbManager db;
  // Many rounds, since without the turns the releasing worker wins only most of the time.
  for (int round = 0; round < 200; ++round) {
    std::string order;
    auto held = std::make_unique<LockedConnection>(db.conn->lock_for_worker());
    std::thread command([&] {
      auto locked = db.conn->lock();
      order += 'c';
    });
    wait_for_waiting_commands(*db.conn, 1);
    held.reset();  // the end of one batch
    {
      auto next = db.conn->lock_for_worker();  // the next batch, asked for at once
      order += 'w';
    }
    command.join();
    ASSERT_EQ(order, "cw") << "round " << round;
  }
}

TEST(LockTurns, WorkersAndCommandsStillExcludeEachOther) {
  DbManager db;
  int inside = 0;
  int most_inside = 0;
  long total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        auto locked = t % 2 == 0 ? db.conn->lock() : db.conn->lock_for_worker();
        ++inside;
        most_inside = std::max(most_inside, inside);
        ++total;
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most_inside, 1);
  EXPECT_EQ(total, 12000);
  EXPECT_EQ(db.conn->commands_waiting(), 0);
}

}  // namespace
}  // namespace gridlark
