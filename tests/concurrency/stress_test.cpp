// Everything at once on the one connection: imports, new sheets and exports run on their
// workers while other threads page through sheets, apply edits, rename and remove sheets and
// move the working database between memory and files. The core is linked directly so that the
// thread sanitizer sees both the workers and the short commands. Every answer must describe
// one consistent state, and a watchdog ends the run instead of letting a deadlock hang it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/worker/spawn.h"
#include "support/driver_process.h"

namespace {

using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

// Collects every event by name; payloads of "emit-open" and "emit-error" are kept.
class Events final : public gridlark::EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    ++counts_[std::string(event)];
    if (event == "emit-open") opened_.insert(json::parse(payload_json).get<std::string>());
    if (event == "emit-error") errors_.push_back(json::parse(payload_json));
  }
  int count(const std::string& event) {
    std::lock_guard lock(mutex_);
    return counts_[event];
  }
  std::set<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<json> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::set<std::string> opened_;
  std::vector<json> errors_;
};

// Ends the whole test process when the run has not finished by its deadline: a deadlock would
// otherwise hang the suite, and the threads that hang cannot be joined.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "stress run did not finish within %lld s: deadlock suspected\n",
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

json ok_json(const gridlark::Answer& answer, const std::string& what) {
  EXPECT_TRUE(answer.ok) << what << ": " << answer.body;
  return answer.ok ? json::parse(answer.body) : json();
}

json console(gridlark::DbManager& db, const std::string& sql) {
  return ok_json(gridlark::invoke_query_console(db, sql), sql);
}

// The answer of a query of one row and one column: [[text]].
json one_cell(const std::string& text) { return json::array({json::array({text})}); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

gridlark::SelectArgs page_of(const std::string& table, std::vector<std::string> columns,
                             std::uint64_t offset, std::uint64_t limit) {
  gridlark::SelectArgs args;
  args.table = table;
  args.columns = std::move(columns);
  args.offset = offset;
  args.limit = limit;
  return args;
}

// A page in sheet order from `offset`: ids and ordinals must follow each other without gaps,
// which a half-applied edit or a page read across two connections would break.
void expect_dense_page(const json& page, std::uint64_t offset) {
  ASSERT_EQ(page["ids"].size(), page["data"].size());
  ASSERT_EQ(page["ids"].size(), page["ordinals"].size());
  for (std::size_t i = 0; i < page["ordinals"].size(); ++i) {
    EXPECT_EQ(page["ordinals"][i].get<double>(), static_cast<double>(offset + i + 1));
  }
}

constexpr int kImports = 3;
constexpr int kImportRows = 3500;  // three full batches and a rest
constexpr int kNewSheets = 3;
constexpr unsigned kNewSheetFields = 4;
constexpr unsigned kNewSheetRows = 1200;
constexpr int kExports = 3;
constexpr int kReadOnlyRows = 300;
constexpr int kEditRounds = 150;

TEST(Stress, WorkersAndShortCommandsAtOnce) {
  const Watchdog watchdog(std::chrono::seconds(240));
  TempDir dir;
  gridlark::DbManager db;
  auto events = std::make_shared<Events>();

  // A sheet nobody changes (the pages must agree with the console on it), one that the editor
  // changes, and one that is renamed back and forth.
  console(db,
          "CREATE TABLE fixed (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
          "deleted_at INTEGER DEFAULT NULL, col_1 TEXT, col_2 TEXT)");
  console(db,
          "INSERT INTO fixed (ordinal, col_1, col_2) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
          "SELECT i + 1 FROM n WHERE i < " +
              std::to_string(kReadOnlyRows) +
              ") SELECT (i * 7) % 301, 'v' || i, 'w,\"' || (i % 13) FROM n");
  console(db,
          "CREATE TABLE edited (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
          "deleted_at INTEGER DEFAULT NULL, col_1 TEXT)");
  console(db, "INSERT INTO edited (ordinal, col_1) VALUES (1, '0')");
  console(db,
          "CREATE TABLE spin_a (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
          "deleted_at INTEGER DEFAULT NULL, col_1 TEXT)");
  console(db, "INSERT INTO spin_a (ordinal, col_1) VALUES (1, 'x'), (2, 'y')");

  // The reference export of the fixed sheet, made before anything else runs.
  gridlark::ExportArgs export_args;
  export_args.table = "fixed";
  export_args.columns = {"col_2", "col_1"};
  export_args.all = true;
  export_args.filename = dir.path() + "/reference.csv";
  ASSERT_TRUE(gridlark::invoke_export(db, events, export_args).ok);
  gridlark::wait_for_workers();
  const std::string reference = read_file(export_args.filename);
  ASSERT_EQ(std::count(reference.begin(), reference.end(), '\n'), kReadOnlyRows);

  std::string csv;
  for (int i = 1; i <= kImportRows; ++i) {
    csv += std::to_string(i) + ",name " + std::to_string(i) + ",2024-01-0" +
           std::to_string(1 + i % 9) + "\n";
  }
  std::vector<std::string> import_files;
  for (int i = 0; i < kImports; ++i) {
    import_files.push_back(dir.write("import" + std::to_string(i) + ".csv", csv));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> pages{0};
  std::atomic<int> edits{0};
  std::atomic<int> renames{0};
  std::atomic<int> switches{0};
  std::atomic<int> removals{0};
  std::mutex tables_mutex;
  std::vector<std::string> growing;  // tables of running imports and new sheets

  std::vector<std::thread> threads;
  // Pages of the fixed sheet against the console's view of the same rows, and pages of the
  // sheets still being filled, which must hold whole batches only.
  threads.emplace_back([&] {
    std::uint64_t offset = 0;
    while (!stop) {
      const json page =
          ok_json(gridlark::invoke_select(db, page_of("fixed", {"col_1", "col_2"}, offset, 25)),
                  "page of fixed");
      ASSERT_EQ(page["total"], kReadOnlyRows);
      expect_dense_page(page, offset);
      const json rows = console(db,
                                "SELECT col_1, col_2 FROM fixed WHERE deleted_at IS NULL "
                                "ORDER BY ordinal, id LIMIT 25 OFFSET " +
                                    std::to_string(offset));
      EXPECT_EQ(page["data"], rows);
      offset = (offset + 37) % kReadOnlyRows;
      std::vector<std::string> now;
      {
        std::lock_guard lock(tables_mutex);
        now = growing;
      }
      for (const auto& table : now) {
        const auto answer = gridlark::invoke_select(db, page_of(table, {}, 0, 50));
        if (!answer.ok) {
          // Not created yet, or removed by the remover below.
          EXPECT_EQ(answer.body.rfind("no such table: ", 0), 0u) << answer.body;
          continue;
        }
        const json grown = json::parse(answer.body);
        const auto total = grown["total"].get<int>();
        EXPECT_TRUE(total % 1000 == 0 || total == kImportRows ||
                    total == static_cast<int>(kNewSheetRows))
            << table << " holds " << total;
        expect_dense_page(grown, 0);
      }
      ++pages;
    }
  });
  // Edits as the grid applies them: each round changes a cell, inserts a row and deletes one,
  // all or nothing; a failing list in between must change nothing.
  // The editor runs all its rounds; the run ends when both it and the workers are done.
  std::thread editor([&] {
    for (int round = 1; round <= kEditRounds; ++round) {
      const std::string r = std::to_string(round);
      ASSERT_TRUE(gridlark::invoke_update(
                      db, "edited",
                      {"UPDATE edited SET col_1 = '" + r + "' WHERE id = 1",
                       "INSERT INTO edited (ordinal, col_1) VALUES (" + r + ".5, 'row " + r + "')",
                       "UPDATE edited SET deleted_at = 1 WHERE col_1 = 'row " +
                           std::to_string(round - 1) + "'"})
                      .ok);
      const auto failed = gridlark::invoke_update(
          db, "edited", {"UPDATE edited SET col_1 = 'lost' WHERE id = 1", "UPDATE edited SET"});
      EXPECT_FALSE(failed.ok);
      const json info = ok_json(gridlark::invoke_info(db, "edited"), "info of edited");
      EXPECT_EQ(info["total"], 2) << "round " << round;
      EXPECT_EQ(console(db, "SELECT col_1 FROM edited WHERE id = 1"), one_cell(r));
      ++edits;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // Renames back and forth: the sheet is found under exactly one of its two names.
  threads.emplace_back([&] {
    std::string current = "spin_a";
    while (!stop) {
      const std::string next = current == "spin_a" ? "spin b" : "spin_a";
      ASSERT_TRUE(gridlark::invoke_table_name_change(db, current, next).ok);
      current = next;
      const json info = ok_json(gridlark::invoke_info(db, current), "info of " + current);
      EXPECT_EQ(info["total"], 2);
      const auto other = gridlark::invoke_info(db, current == "spin_a" ? "spin b" : "spin_a");
      EXPECT_FALSE(other.ok);
      ++renames;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  // Removals: small sheets made and removed by name, and the last new sheet removed while its
  // worker may still build it.
  threads.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      const std::string name = "scratch " + std::to_string(i);
      console(db, "CREATE TABLE " + quoted(name) +
                      " (id INTEGER PRIMARY KEY, ordinal REAL, "
                      "deleted_at INTEGER, col_1 TEXT)");
      EXPECT_TRUE(gridlark::invoke_remove(db, name).ok);
      EXPECT_EQ(console(db, "SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'"),
                one_cell("0"));
      ++removals;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Storage switches: to a new file, back to memory, and so on; each copies every table.
  threads.emplace_back([&] {
    for (int i = 0; !stop; ++i) {
      const auto answer = i % 2 == 0 ? gridlark::invoke_to_file_base(
                                           db, dir.path() + "/base" + std::to_string(i) + ".db")
                                     : gridlark::invoke_to_memory_base(db);
      EXPECT_TRUE(answer.ok) << answer.body;
      ++switches;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });

  // The workers start while the short commands already run.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<std::string> imports;
  std::vector<std::string> sheets;
  for (const auto& file : import_files) {
    const json name = ok_json(gridlark::invoke_open(db, events, file), "open");
    imports.push_back(name.get<std::string>());
    std::lock_guard lock(tables_mutex);
    growing.push_back(imports.back());
  }
  for (int i = 0; i < kNewSheets; ++i) {
    const json name = ok_json(
        gridlark::invoke_create_sheet(db, events, kNewSheetFields, kNewSheetRows), "create sheet");
    sheets.push_back(name.get<std::string>());
    std::lock_guard lock(tables_mutex);
    growing.push_back(sheets.back());
  }
  std::vector<std::string> exported;
  for (int i = 0; i < kExports; ++i) {
    auto args = export_args;
    args.filename = dir.path() + "/export" + std::to_string(i) + ".csv";
    exported.push_back(args.filename);
    EXPECT_TRUE(gridlark::invoke_export(db, events, args).ok);
  }
  const std::string removed_sheet = sheets.back();
  std::vector<std::string> sheets_whole(sheets.begin(), sheets.end() - 1);
  EXPECT_TRUE(gridlark::invoke_remove(db, removed_sheet).ok);

  gridlark::wait_for_workers();
  editor.join();
  stop = true;
  for (auto& thread : threads) thread.join();

  EXPECT_GT(pages.load(), 0);
  EXPECT_GT(edits.load(), 0);
  EXPECT_GT(renames.load(), 0);
  EXPECT_GT(switches.load(), 0);
  EXPECT_GT(removals.load(), 0);
  std::printf("pages %d, edit rounds %d, renames %d, switches %d, removals %d\n", pages.load(),
              edits.load(), renames.load(), switches.load(), removals.load());

  // Every worker announced its end. The sheet removed right after its start either lost the
  // race (its worker fails on the missing table, reports it, drops what it made and announces
  // nothing), or was removed before its worker created it (the worker then builds it whole),
  // or after the worker had finished.
  const auto errors = events->errors();
  EXPECT_LE(errors.size(), 1u);
  for (const json& error : errors) {
    EXPECT_EQ(error["table"], removed_sheet) << error.dump();
    EXPECT_NE(error["message"].get<std::string>().find("no such table"), std::string::npos)
        << error.dump();
  }
  std::set<std::string> expected_open(imports.begin(), imports.end());
  expected_open.insert(sheets_whole.begin(), sheets_whole.end());
  if (errors.empty()) expected_open.insert(removed_sheet);
  EXPECT_EQ(events->opened(), expected_open);
  EXPECT_EQ(events->count("emit-finish"), kExports + 1);
  const json left = console(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "name = '" +
                                removed_sheet + "'");
  if (errors.empty() && left == one_cell("1")) {
    sheets_whole.push_back(removed_sheet);
  } else {
    EXPECT_EQ(left, one_cell("0")) << "a removed sheet came back in part";
  }

  for (const auto& table : imports) {
    const json info = ok_json(gridlark::invoke_info(db, table), "info of " + table);
    EXPECT_EQ(info["total"], kImportRows) << table;
    EXPECT_EQ(info["columns"], json::parse(R"(["col_1","col_2","col_3"])")) << table;
    EXPECT_EQ(
        console(db, "SELECT count(*), CAST(sum(col_1_real) AS INTEGER), count(col_3_date) FROM " +
                        quoted(table)),
        json::array({json::array({std::to_string(kImportRows),
                                  std::to_string(kImportRows * (kImportRows + 1) / 2),
                                  std::to_string(kImportRows)})}))
        << table;
    const json last = ok_json(
        gridlark::invoke_select(db, page_of(table, {"col_2"}, kImportRows - 1, 10)), "last page");
    EXPECT_EQ(last["data"], one_cell("name " + std::to_string(kImportRows)));
    EXPECT_EQ(last["ordinals"], json::array({static_cast<double>(kImportRows)}));
  }
  for (const auto& table : sheets_whole) {
    const json info = ok_json(gridlark::invoke_info(db, table), "info of " + table);
    EXPECT_EQ(info["total"], kNewSheetRows) << table;
    EXPECT_EQ(info["columns"].size(), kNewSheetFields) << table;
  }
  for (const auto& file : exported) EXPECT_EQ(read_file(file), reference) << file;
}

}  // namespace
