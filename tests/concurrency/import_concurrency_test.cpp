// Imports running side by side with each other and with short commands on the one connection:
// every import keeps its own rows and events, and a sheet removed while it loads ends its
// import cleanly.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/import/open_worker.h"
#include "invoke/page/select.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "support/driver_process.h"
#include "support/recording_events.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::scalar;
using namespace gridlark;
using gridlark::test::TempDir;

using Events = gridlark::test::RecordingEvents;

TEST(ImportConcurrency, SeveralImportsAndShortCommandsAtOnce) {
  TempDir dir;
  DbManager db;
  constexpr int kImports = 4;
  constexpr int kLines = 4500;
  std::vector<std::string> paths;
  std::vector<std::string> tables;
  std::vector<std::shared_ptr<Events>> events;
  for (int k = 0; k < kImports; ++k) {
    std::string bytes;
    // Each file has its own width, and a wider line in its middle.
    for (int i = 1; i <= kLines; ++i) {
      bytes += "f" + std::to_string(k) + "," + std::to_string(i);
      if (i == 2000) bytes += std::string(static_cast<std::size_t>(k + 1), ',') + "wide";
      bytes += "\n";
    }
    paths.push_back(dir.write("f" + std::to_string(k) + ".csv", bytes));
    tables.push_back("Tconc000" + std::to_string(k));
    events.push_back(std::make_shared<Events>());
  }

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // A short command that takes the lock again and again while the imports run.
  std::thread reader([&] {
    while (!done.load()) {
      for (const auto& t : tables) {
        (void)scalar(db, "SELECT count(*) FROM " + t);
        ++reads;
      }
    }
  });
  std::vector<std::thread> workers;
  for (int k = 0; k < kImports; ++k) {
    workers.emplace_back(open_worker, paths[static_cast<std::size_t>(k)],
                         tables[static_cast<std::size_t>(k)], db.conn,
                         events[static_cast<std::size_t>(k)]);
  }
  for (auto& w : workers) w.join();
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);

  for (int k = 0; k < kImports; ++k) {
    const auto& t = tables[static_cast<std::size_t>(k)];
    EXPECT_EQ(
        scalar(db, "SELECT count(*) FROM " + t + " WHERE col_1 = 'f" + std::to_string(k) + "'"),
        std::to_string(kLines));
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM " + t + " WHERE col_2_real = ordinal"),
              std::to_string(kLines));
    EXPECT_EQ(
        scalar(db, "SELECT col_" + std::to_string(k + 3) + " FROM " + t + " WHERE ordinal = 2000"),
        "wide");
    EXPECT_EQ(events[static_cast<std::size_t>(k)]->all(),
              (std::vector<std::string>{"emit-first null", "emit-open \"" + t + "\""}));
  }
  // The connection is free and outside any transaction.
  auto locked = db.conn->lock();
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0);
}

// The final indexes are built one hold of the lock each: a command of this sheet or of another
// goes ahead between two builds and finds the sheet with some of its indexes, and its pages
// read as the plain algorithm gives them; "emit-open" comes once every index is built.
TEST(ImportConcurrency, CommandsGoAheadBetweenTheFinalIndexBuilds) {
  TempDir dir;
  DbManager db;
  constexpr int kFields = 4;
  std::string bytes;
  for (int i = 1; i <= 30000; ++i) {
    bytes += std::to_string((i * 7919) % 1000) + "," + std::to_string(i % 97) + ".5,2020-01-" +
             std::to_string(10 + i % 20) + "," + std::to_string(i) + "\n";
  }
  const std::string path = dir.write("indexes.csv", bytes);
  const std::string table = "Tphase001";
  const std::string other = "Tother001";
  {
    auto locked = db.conn->lock();
    ASSERT_TRUE(create_sheet_table(locked, other));
    ASSERT_TRUE(add_field_columns(locked, other, 1));
    ASSERT_TRUE(execute_one(
        locked.db(), "INSERT INTO " + other + " (ordinal, col_1) VALUES (1, 'b'), (2, 'a')"));
  }
  const auto requests = [&] {
    std::vector<SelectArgs> list(3);
    list[0].table = table;
    list[0].columns = {"col_1", "col_4"};
    list[0].limit = 40;
    list[0].offset = 100;
    list[0].order["col_1_real"] = "desc";
    list[1] = list[0];
    list[1].order.clear();
    list[1].filters.push_back({"col_2_real", ">", "'50'"});
    list[2].table = other;
    list[2].columns = {"col_1"};
    list[2].limit = 10;
    list[2].order["col_1"] = "asc";
    return list;
  }();
  const std::string count_indexes =
      "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'index_" + table +
      "_%'";
  auto events = std::make_shared<Events>();
  std::atomic<bool> done{false};
  std::set<int> between;  // the counts of built indexes that a command found
  int pages = 0;
  std::thread command([&] {
    while (!done.load()) {
      {
        auto locked = db.conn->lock();
        sqlite3* handle = locked.db();
        int built = 0;
        (void)read_rows(handle, count_indexes, [&](sqlite3_stmt* stmt) {
          built = sqlite3_column_int(stmt, 0);
          return Status::ok();
        });
        if (built > 0 && built < 2 * kFields) {
          between.insert(built);
          for (const auto& args : requests) {
            TablePage kept;
            TablePage plain;
            ASSERT_TRUE(select_page(locked, args, kept));
            ASSERT_TRUE(select_page_plain(locked, args, plain));
            EXPECT_EQ(respond_select_page(kept), respond_select_page(plain)) << built;
            ++pages;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  open_worker(path, table, db.conn, events);
  done = true;
  command.join();
  EXPECT_FALSE(between.empty()) << "no command ran between two index builds";
  EXPECT_GT(pages, 0);
  EXPECT_EQ(scalar(db, count_indexes), std::to_string(2 * kFields));
  EXPECT_EQ(events->all(),
            (std::vector<std::string>{"emit-first null", "emit-open \"" + table + "\""}));
}

TEST(ImportConcurrency, SheetRemovedWhileItLoads) {
  TempDir dir;
  DbManager db;
  std::string bytes;
  for (int i = 1; i <= 20000; ++i) bytes += std::to_string(i) + ",x\n";
  const std::string path = dir.write("big.csv", bytes);
  const std::string table = "Tremove01";
  auto events = std::make_shared<Events>();
  // Removes the sheet as soon as its first rows are stored, as the interface may.
  events->hook = [&](std::string_view event) {
    if (event == "emit-first") {
      auto locked = db.conn->lock();
      sqlite3_exec(locked.db(), ("DROP TABLE " + table).c_str(), nullptr, nullptr, nullptr);
    }
  };
  open_worker(path, table, db.conn, events);
  const auto seen = events->all();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "emit-first null");
  EXPECT_EQ(seen[1].rfind("emit-error ", 0), 0u) << seen[1];
  EXPECT_NE(seen[1].find("no such table"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[2], "emit-open \"" + table + "\"");
  auto locked = db.conn->lock();
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0);
}

TEST(ImportConcurrency, SheetRenamedWhileItLoads) {
  TempDir dir;
  DbManager db;
  std::string bytes;
  for (int i = 1; i <= 5000; ++i) bytes += std::to_string(i) + "\n";
  const std::string path = dir.write("r.csv", bytes);
  const std::string table = "Trename01";
  auto events = std::make_shared<Events>();
  events->hook = [&](std::string_view event) {
    if (event == "emit-first") {
      auto locked = db.conn->lock();
      sqlite3_exec(locked.db(), ("ALTER TABLE " + table + " RENAME TO renamed").c_str(), nullptr,
                   nullptr, nullptr);
    }
  };
  open_worker(path, table, db.conn, events);
  const auto seen = events->all();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[1].find("no such table"), std::string::npos) << seen[1];
  // The rows stored before the rename stay, under the new name.
  const std::string stored = scalar(db, "SELECT count(*) FROM renamed");
  EXPECT_NE(stored, "0");
  EXPECT_EQ(std::stoi(stored) % 1000, 0) << "a batch was stored in part";
}

}  // namespace
