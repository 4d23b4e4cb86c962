// New-sheet workers running while pages, console queries and storage switches run: nothing
// deadlocks, every answer describes one consistent state of its table (no half-inserted rows,
// positions 1..n), and every worker ends with its sheet complete.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/worker/spawn.h"

namespace {

using nlohmann::json;

// Keeps what workers announce: opened table names as a set, and error payloads as raw JSON text;
// the mutex is needed because several workers may emit at once while the test thread reads.
class RecordingSink final : public gridlark::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    // The payload of "emit-open" is a JSON string, parsed here so it compares with the names that
    // invoke_create_sheet answers; a repeated announcement of one table leaves the set unchanged.
    if (event == "emit-open") opened_.insert(json::parse(payload_json).get<std::string>());
    if (event == "emit-error") errors_.push_back(payload_json);
  }
  // Returns a copy, so the caller reads it without holding the lock.
  std::set<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::string> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> opened_;
  std::vector<std::string> errors_;
};

// Each sheet gets 12 fields and 2000 rows, and 6 sheets are built at the same time.
constexpr unsigned kFields = 12;
constexpr unsigned kRows = 2000;
constexpr int kSheets = 6;

// A page of a sheet that may still be under construction: no table yet, or every row of it.
void check_page(const gridlark::Answer& answer, const std::string& table) {
  if (!answer.ok) {
    EXPECT_EQ(answer.body, "no such table: " + table);
    return;
  }
  const json page = json::parse(answer.body);
  const auto total = page["total"].get<unsigned>();
  // Only 0 or all 2000 rows may show; any count in between would mean a page saw a partly done
  // insert.
  ASSERT_TRUE(total == 0 || total == kRows) << total;
  // With a limit of 100, an empty sheet gives 0 ids and a full one gives 100.
  ASSERT_EQ(page["ids"].size(), std::min<unsigned>(total, 100));
  for (std::size_t i = 0; i < page["ids"].size(); ++i) {
    EXPECT_EQ(page["ids"][i], i + 1);
    EXPECT_EQ(page["ordinals"][i], static_cast<double>(i + 1));
    // No columns are requested, so every row's data is an empty array.
    EXPECT_EQ(page["data"][i], json::array());
  }
}

TEST(NewSheetConcurrency, WorkersPagesConsoleAndSwitches) {
  gridlark::DbManager manager;
  auto sink = std::make_shared<RecordingSink>();
  std::vector<std::string> tables;
  for (int i = 0; i < kSheets; ++i) {
    // The answer body is the new table's name as JSON; its rows come later, which is why readers
    // may find no table or an empty one.
    const auto answer = gridlark::invoke_create_sheet(manager, sink, kFields, kRows);
    ASSERT_TRUE(answer.ok) << answer.body;
    tables.push_back(json::parse(answer.body).get<std::string>());
  }
  std::atomic<bool> done{false};
  std::atomic<int> answers{0};
  std::thread pages([&] {
    while (!done) {
      for (const auto& table : tables) {
        gridlark::SelectArgs args;
        args.table = table;
        args.limit = 100;
        check_page(gridlark::invoke_select(manager, args), table);
        ++answers;
      }
    }
  });
  std::thread queries([&] {
    while (!done) {
      for (const auto& table : tables) {
        const auto answer =
            gridlark::invoke_query_console(manager, "SELECT COUNT(*) FROM \"" + table + "\"");
        if (answer.ok) {
          const json rows = json::parse(answer.body);
          const auto count = rows[0][0].get<std::string>();
          // The console answers cells as text, so the count is compared as a string.
          EXPECT_TRUE(count == "0" || count == std::to_string(kRows)) << count;
        } else {
          EXPECT_EQ(answer.body, "no such table: " + table);
        }
        ++answers;
      }
    }
  });
  std::thread switches([&] {
    while (!done) {
      // Every 20 ms the database moves to memory, replacing the connection between the other
      // threads' commands.
      const auto answer = gridlark::invoke_to_memory_base(manager);
      EXPECT_TRUE(answer.ok) << answer.body;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // The done flag is set only after every worker ends, so the readers run through the whole build.
  gridlark::wait_for_workers();
  done = true;
  pages.join();
  queries.join();
  switches.join();
  EXPECT_GT(answers.load(), 0);
  // The message, and with it front(), is evaluated only when the check fails, so an empty list is
  // never read.
  EXPECT_TRUE(sink->errors().empty()) << sink->errors().front();
  EXPECT_EQ(sink->opened(), std::set<std::string>(tables.begin(), tables.end()));
  for (const auto& table : tables) {
    const auto info = gridlark::invoke_info(manager, table);
    ASSERT_TRUE(info.ok) << info.body;
    EXPECT_EQ(json::parse(info.body)["total"], kRows);
    EXPECT_EQ(json::parse(info.body)["columns"].size(), kFields);
  }
}

}  // namespace
