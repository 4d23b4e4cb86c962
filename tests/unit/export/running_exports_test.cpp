// Exports still running when the program ends: the stop waits for them only as long as it is
// allowed to, removes the temporary files of those still running, and a worker that reaches
// its rows after the stop writes nothing. The stop is for the whole process, so each case runs
// in a child process of its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "db_manager/db_manager.h"
#include "invoke/export/csv.h"
#include "invoke/export/running_exports.h"
#include "support/driver_process.h"
#include "support/recording_events.h"

namespace {

using namespace gridlark;
namespace fs = std::filesystem;

int temporary_files(const std::string& folder) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".tmp") ++n;
  }
  return n;
}

// Each ends the child with a code that tells which step failed (0: every step as it should be).

// A running export's temporary file, as the worker registers it after creating it: the stop
// waits for the export, then removes the file that it left.
[[noreturn]] void stop_removes_a_registered_temporary_file() {
  test::TempDir dir;
  const std::string temp = dir.write(".out.csv.1.tmp", "partial rows");
  auto running = std::make_unique<RunningExport>();
  running->track(temp);
  if (export_stop_requested()) std::_Exit(2);
  const auto begun = std::chrono::steady_clock::now();
  if (stop_running_exports(std::chrono::milliseconds(100)) != 1) std::_Exit(3);
  if (std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(100)) std::_Exit(4);
  if (fs::exists(temp) || !export_stop_requested()) std::_Exit(5);
  // Ended, it is no longer counted: a second stop waits for nothing.
  running.reset();
  if (stop_running_exports(std::chrono::seconds(10)) != 0) std::_Exit(6);
  std::_Exit(0);
}

// An export that ends meanwhile is not waited for any longer, and its file is its own affair.
[[noreturn]] void stop_waits_only_until_the_exports_end() {
  test::TempDir dir;
  const std::string kept = dir.write("kept.csv", "x");
  std::thread worker;
  {
    auto running = std::make_unique<RunningExport>();
    worker = std::thread([r = std::move(running)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      r.reset();
    });
  }
  const auto begun = std::chrono::steady_clock::now();
  if (stop_running_exports(std::chrono::seconds(10)) != 1) std::_Exit(2);
  if (std::chrono::steady_clock::now() - begun > std::chrono::seconds(5)) std::_Exit(3);
  worker.join();
  std::_Exit(fs::exists(kept) ? 0 : 4);
}

// Once the program ends, a worker that reaches the rows writes none: no target, no temporary
// file, and the page still hears "emit-finish".
[[noreturn]] void a_stopped_export_writes_nothing() {
  test::TempDir dir;
  DbManager db;
  {
    auto locked = db.conn->lock();
    sqlite3_exec(locked.db(),
                 "CREATE TABLE sheet (id INTEGER PRIMARY KEY, ordinal REAL, deleted_at INTEGER, "
                 "col_1 TEXT); INSERT INTO sheet (ordinal, col_1) VALUES (1, 'a'), (2, 'b')",
                 nullptr, nullptr, nullptr);
  }
  ExportJob job;
  job.filename = dir.path() + "/out.csv";
  job.table = "sheet";
  job.columns = {"col_1"};
  job.all = true;
  auto events = std::make_shared<test::RecordingEvents>();
  stop_running_exports(std::chrono::milliseconds(0));
  export_worker(db.conn, events, job);
  if (fs::exists(job.filename) || temporary_files(dir.path()) != 0) std::_Exit(2);
  if (events->seen.empty() || events->seen.back() != "emit-finish null") std::_Exit(3);
  std::_Exit(0);
}

TEST(RunningExports, AStopRemovesTheTemporaryFileOfAnExportStillRunning) {
  EXPECT_EXIT(stop_removes_a_registered_temporary_file(), testing::ExitedWithCode(0), "");
}

TEST(RunningExports, AStopWaitsOnlyUntilTheExportsEnd) {
  EXPECT_EXIT(stop_waits_only_until_the_exports_end(), testing::ExitedWithCode(0), "");
}

TEST(RunningExports, AStoppedExportWritesNothing) {
  EXPECT_EXIT(a_stopped_export_writes_nothing(), testing::ExitedWithCode(0), "");
}

}  // namespace
