// invoke_create_sheet through the driver: the table its worker builds, the refusals made
// before any table or worker exists, and the worker's failure report.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::TempDir;
using nlohmann::json;

json schema_of(DriverProcess& driver, const std::string& t) {
  return console(driver, "SELECT name, type FROM pragma_table_info('" + t + "')");
}

json index_names(DriverProcess& driver, const std::string& t) {
  return console(driver, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                             t + "' ORDER BY rowid");
}

TEST(CreateSheet, BuildsTablesOfTheRequestedSize) {
  DriverProcess driver;
  struct Case {
    unsigned fields;
    unsigned rows;
  };
  const Case cases[] = {{0, 0}, {0, 3}, {1, 1}, {3, 0}, {5, 100}};
  for (const auto& c : cases) {
    const auto t = built_sheet(driver, c.fields, c.rows);
    ASSERT_EQ(t.size(), 9u);
    const auto schema = schema_of(driver, t);
    ASSERT_EQ(schema.size(), 3 + 3 * c.fields) << c.fields;
    EXPECT_EQ(schema[0], json::parse(R"(["id","INTEGER"])"));
    EXPECT_EQ(schema[1], json::parse(R"(["ordinal","REAL"])"));
    EXPECT_EQ(schema[2], json::parse(R"(["deleted_at","INTEGER"])"));
    for (unsigned n = 1; n <= c.fields; ++n) {
      const std::string col = "col_" + std::to_string(n);
      EXPECT_EQ(schema[3 * n], json::array({col, "TEXT"}));
      EXPECT_EQ(schema[3 * n + 1], json::array({col + "_real", "REAL"}));
      EXPECT_EQ(schema[3 * n + 2], json::array({col + "_date", "INTEGER"}));
    }
    json expected_indexes = {{t + "_index"}, {t + "_ordinal_index"}, {t + "_deleted_at_index"}};
    for (unsigned n = 1; n <= c.fields; ++n) {
      expected_indexes.push_back({"index_" + t + "_col_" + std::to_string(n) + "_real"});
      expected_indexes.push_back({"index_" + t + "_col_" + std::to_string(n) + "_date"});
    }
    EXPECT_EQ(index_names(driver, t), expected_indexes);
    // Row j has id j and ordinal j; text cells are empty, typed ones NULL.
    const auto rows =
        console(driver, "SELECT id, ordinal, deleted_at IS NULL FROM \"" + t + "\" ORDER BY id");
    ASSERT_EQ(rows.size(), c.rows);
    for (unsigned j = 1; j <= c.rows; ++j) {
      EXPECT_EQ(rows[j - 1], json::array({std::to_string(j), std::to_string(j), "1"}));
    }
    if (c.fields > 0 && c.rows > 0) {
      EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM \"" + t + "\" WHERE col_" +
                                    std::to_string(c.fields) +
                                    " = '' AND col_1_real IS NULL AND "
                                    "col_1_date IS NULL"),
                json::array({{std::to_string(c.rows)}}));
    }
    EXPECT_EQ(driver.ok("invoke_info", {{"table", t}})["total"], c.rows);
  }
}

TEST(CreateSheet, RefusesWhatCannotBeBuiltBeforeAnyWork) {
  DriverProcess driver;
  EXPECT_EQ(driver.err("invoke_create_sheet", {{"column", 666}, {"record", 1}}),
            "a sheet holds at most 665 fields; 666 were asked for");
  // Tens of terabytes fit in no computer's memory: refused at once instead of filling it.
  const auto huge = driver.err("invoke_create_sheet", {{"column", 665}, {"record", 4294967295u}});
  EXPECT_EQ(huge.rfind("a sheet of 4294967295 rows and 665 fields needs at least 45870.3 GB, "
                       "more than the ",
                       0),
            0u)
      << huge;
  EXPECT_TRUE(huge.ends_with(" of memory of this computer")) << huge;
  // Nothing was made: no table and no worker (so no event).
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM sqlite_master"), json::parse(R"([["0"]])"));
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_TRUE(driver.events().empty());
}

// A database file on a disk with a few hundred kilobytes left: the refusal shows both sizes
// in a unit that shows their figures. The small disk is a file system of its own, which only
// a process allowed to mount one can make.
TEST(CreateSheet, ANearlyFullDiskShowsItsSizes) {
#ifdef _WIN32
  GTEST_SKIP() << "a small file system of its own is made with mount(2), which Windows lacks";
#else
  TempDir dir;
  const std::string small = dir.path() + "/small";
  std::filesystem::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  {
    DriverProcess driver;
    ASSERT_EQ(driver.ok("invoke_to_file_base", {{"file", small + "/work.sqlite"}}), nullptr);
    const std::string refused =
        driver.err("invoke_create_sheet", {{"column", 1}, {"record", 100000}});
    const std::string start =
        "a sheet of 100000 rows and 1 field needs at least 5.6 MB, more than the ";
    const std::string end = " KB free on the disk of the database file";
    EXPECT_TRUE(refused.starts_with(start) && refused.ends_with(end)) << refused;
    // The free room is a figure between 1 and 256 kilobytes.
    if (refused.size() > start.size() + end.size()) {
      const double free_kb =
          std::stod(refused.substr(start.size(), refused.size() - start.size() - end.size()));
      EXPECT_GT(free_kb, 1.0) << refused;
      EXPECT_LE(free_kb, 262.2) << refused;
    }
    EXPECT_EQ(driver.finish(), 0);
  }
  EXPECT_EQ(::umount(small.c_str()), 0);
#endif
}

// A sheet past the size of one literal rows statement (whose text would grow with it, to
// gigabytes for tens of millions of rows) gets every row all the same, in order.
TEST(CreateSheet, ALargeSheetGetsEveryRow) {
  DriverProcess driver;
  const unsigned rows = 300000;
  const auto t = built_sheet(driver, 2, rows);
  EXPECT_EQ(console(driver,
                    "SELECT count(*), min(id), max(id), sum(ordinal = id), sum(col_2 = ''), "
                    "count(col_1_real) FROM \"" +
                        t + "\""),
            json::array({json::array({"300000", "1", "300000", "300000", "300000", "0"})}));
  EXPECT_EQ(driver.ok("invoke_info", {{"table", t}})["total"], rows);
}

TEST(CreateSheet, TheWidestSheetIsBuilt) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 665, 2);
  EXPECT_EQ(schema_of(driver, t).size(), 1998u);
  EXPECT_EQ(driver.ok("invoke_info", {{"table", t}})["columns"].size(), 665u);
}

// The worker's end of a sheet that was pulled from under it: "emit-error" for `table`, or
// "emit-open" when the worker finished before the removal reached it (then nothing failed).
// Short commands keep the driver's output flowing while we look.
json worker_outcome(DriverProcess& driver, const std::string& table) {
  // Bounded by time, not by rounds: on a loaded machine the worker's 665 fields can take longer
  // than any fixed number of quick round trips.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& event : driver.events()) {
      if (event["event"] == "emit-error" && event["payload"]["table"] == table) return event;
      if (event["event"] == "emit-open" && event["payload"] == table) return event;
    }
    driver.ok("invoke_query_console", {{"query", "SELECT 1"}});
  }
  ADD_FAILURE() << "the worker of " << table << " neither failed nor finished";
  return nullptr;
}

TEST(CreateSheet, AFailingWorkerReportsAndDropsItsTable) {
  DriverProcess driver;
  const auto first = built_sheet(driver, 1, 1);
  // Remove the table while a second worker is still adding its fields and put another table
  // in its place: whichever step meets that table (the creation, a field, or the rows, which
  // name a column it lacks) fails. A worker can win the race and finish first on a fast
  // machine; then the case is tried again with a new sheet.
  json error;
  std::string second;
  for (int attempt = 0; attempt < 10 && error.is_null(); ++attempt) {
    second = driver.ok("invoke_create_sheet", {{"column", 665}, {"record", 10}}).get<std::string>();
    driver.ok("invoke_remove", {{"table", second}});
    // When the removal came before the worker's creation, this statement meets the worker's
    // table instead and is refused; that attempt then ends with the worker's "emit-open".
    driver.call("invoke_query_console", {{"query", "CREATE TABLE \"" + second + "\" (x)"}});
    const auto outcome = worker_outcome(driver, second);
    if (outcome.is_object() && outcome["event"] == "emit-error") error = outcome["payload"];
    if (error.is_null()) driver.ok("invoke_remove", {{"table", second}});
  }
  ASSERT_TRUE(error.is_object()) << "no worker was caught half-way in ten attempts";
  EXPECT_EQ(error["table"], second);
  EXPECT_EQ(error["file"], nullptr);
  EXPECT_TRUE(error["message"].is_string());
  EXPECT_FALSE(error["message"].get<std::string>().empty());
  // A half-built table is dropped (or, when the creation failed, the other table is left
  // alone, which the console statement then finds); the lock is free: commands still answer.
  const auto left = console(driver, "SELECT sql FROM sqlite_master WHERE name = '" + second + "'");
  if (!left.empty()) {
    EXPECT_EQ(left, json::array({json::array({"CREATE TABLE \"" + second + "\" (x)"})}));
  }
  EXPECT_EQ(driver.ok("invoke_info", {{"table", first}})["total"], 1);
  for (const auto& event : driver.events()) {
    EXPECT_FALSE(event["event"] == "emit-open" && event["payload"] == second);
  }
}

}  // namespace
