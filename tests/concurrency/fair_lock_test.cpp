// The connection lock goes to its waiters in the order they asked: a thread that releases it
// and asks again at once (a worker between two batches) queues behind a thread that was
// already waiting (a window command), instead of winning the lock back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/fair_mutex.h"

namespace gridlark {
namespace {

void wait_until_waiting(FairMutex& mutex, std::uint64_t count) {
  while (mutex.waiting() < count) std::this_thread::yield();
}

TEST(FairLock, AWaiterGetsTheLockBeforeTheHolderRetakesIt) {
  FairMutex mutex;
  // Many rounds, since an unordered mutex lets the releasing thread win only most of the time.
  for (int round = 0; round < 200; ++round) {
    std::vector<char> order;
    mutex.lock();
    std::thread waiter([&] {
      std::lock_guard<FairMutex> hold(mutex);
      order.push_back('w');
    });
    wait_until_waiting(mutex, 1);
    mutex.unlock();
    mutex.lock();  // asks again right away, as a worker does between batches
    order.push_back('h');
    mutex.unlock();
    waiter.join();
    ASSERT_EQ(std::string(order.begin(), order.end()), "wh") << "round " << round;
  }
}

TEST(FairLock, WaitersAreServedInTheOrderTheyAsked) {
  FairMutex mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  mutex.lock();
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      std::lock_guard<FairMutex> hold(mutex);
      order.push_back(i);
    });
    wait_until_waiting(mutex, static_cast<std::uint64_t>(i) + 1);
  }
  mutex.unlock();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mutex.waiting(), 0u);
}

TEST(FairLock, KeepsOutEveryoneButTheHolderUnderContention) {
  FairMutex mutex;
  int inside = 0;
  int most_inside = 0;
  long total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::lock_guard<FairMutex> hold(mutex);
        ++inside;
        most_inside = std::max(most_inside, inside);
        ++total;
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most_inside, 1);
  EXPECT_EQ(total, 8000);
}

}  // namespace
}  // namespace gridlark
