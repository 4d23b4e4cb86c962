// invoke_export's body in process, where the lock window can be watched: when "emit-finish"
// arrives the whole file is already at its target, and the connection lock is still held, so
// no command changes the sheet between the last row written and the event.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/event_sink.h"
#include "invoke/worker/spawn.h"
#include "support/driver_process.h"

namespace {

using gridlark::DbManager;
using gridlark::test::read_file;
using gridlark::test::TempDir;

class WatchingSink : public gridlark::EventSink {
 public:
  WatchingSink(DbManager& manager, std::string file) : manager_(manager), file_(std::move(file)) {}

  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard guard(mutex_);
    events.emplace_back(std::string(event) + " " + payload_json);
    if (event != "emit-finish") return;
    file_at_finish = read_file(file_);
    // A probe that takes the lock as soon as it is free: while the event is being sent it must
    // stay blocked.
    probe_ = std::thread([this] {
      auto locked = manager_.conn->lock();
      probe_locked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    locked_during_finish = !probe_locked;
  }

  void join_probe() {
    if (probe_.joinable()) probe_.join();
  }

  std::vector<std::string> events;
  std::string file_at_finish;
  bool locked_during_finish = false;
  std::atomic<bool> probe_locked{false};

 private:
  DbManager& manager_;
  std::string file_;
  std::mutex mutex_;
  std::thread probe_;
};

TEST(ExportBody, FileCompleteAndLockHeldWhenFinishIsSent) {
  DbManager manager;
  {
    auto locked = manager.conn->lock();
    ASSERT_EQ(sqlite3_exec(locked.db(),
                           "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
                           "deleted_at INTEGER, col_1 TEXT);"
                           "INSERT INTO S (ordinal, col_1) VALUES (2, 'b'), (1, 'a');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  TempDir dir;
  const std::string file = dir.path() + "/out.csv";
  auto sink = std::make_shared<WatchingSink>(manager, file);
  gridlark::ExportArgs args;
  args.filename = file;
  args.table = "S";
  args.columns = {"col_1"};
  args.all = true;
  const auto answer = gridlark::invoke_export(manager, sink, args);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.body, "null");
  gridlark::wait_for_workers();
  sink->join_probe();
  EXPECT_EQ(sink->events, std::vector<std::string>{"emit-finish null"});
  EXPECT_EQ(sink->file_at_finish, "\xEF\xBB\xBF\"a\"\r\n\"b\"\r\n");
  EXPECT_TRUE(sink->locked_during_finish);
  EXPECT_TRUE(sink->probe_locked);
}

}  // namespace
