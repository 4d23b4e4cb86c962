// Stops that come from another thread at any moment, while console queries run and storage
// switches replace the connection between them: every interrupted query answers
// "interrupted", no stop reaches a connection that has closed (the sanitizers watch for
// that), and the lock is free at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"

namespace gridlark {
namespace {

constexpr const char* kNeverEnds =
    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r";

TEST(ConsoleStopRaces, StopsAtAnyMomentAmidQueriesAndStorageSwitches) {
  DbManager db;
  StatementStop& stops = db.conn->stops();
  std::atomic<bool> done{false};
  std::atomic<long> stop_calls{0};
  // Stops everything sent so far, as fast as it can, with no regard for what runs.
  std::thread stopper([&] {
    while (!done.load()) {
      stops.stop_through(stops.last_drawn());
      stop_calls.fetch_add(1);
      std::this_thread::yield();
    }
  });
  int interrupted = 0;
  for (int round = 0; round < 200; ++round) {
    const Answer answer = invoke_query_console(db, kNeverEnds);
    ASSERT_FALSE(answer.ok) << "round " << round;
    ASSERT_EQ(answer.body, "interrupted") << "round " << round;
    ++interrupted;
    // A short query may end before a stop reaches it or be stopped; either way it answers.
    const Answer quick = invoke_query_console(db, "SELECT 1");
    ASSERT_TRUE(quick.ok ? quick.body == R"([["1"]])" : quick.body == "interrupted") << quick.body;
    const Answer switched = invoke_to_memory_base(db);
    ASSERT_TRUE(switched.ok) << switched.body;
  }
  done.store(true);
  stopper.join();
  EXPECT_EQ(interrupted, 200);
  EXPECT_GT(stop_calls.load(), 0);
  // Nothing stopped is left over for a query sent now that no stop follows.
  const Answer after = invoke_query_console(db, "SELECT 'free'");
  EXPECT_TRUE(after.ok) << after.body;
  EXPECT_EQ(after.body, R"([["free"]])");
}

}  // namespace
}  // namespace gridlark
