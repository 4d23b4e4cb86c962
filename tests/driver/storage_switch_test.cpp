// invoke_to_file_base and invoke_to_memory_base through the driver: every table, row, id and
// ordinal survives a switch and its way back; every failure leaves the old connection working.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "common/native_path.h"
#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::page_args;
using gridlark::test::TempDir;
using nlohmann::json;

// Everything a sheet shows: its description, a sorted page, and every stored row.
json snapshot(DriverProcess& driver, const std::string& t) {
  const json info = driver.ok("invoke_info", {{"table", t}});
  return {info,
          driver.ok("invoke_select", page_args(t, info["columns"], 0, 0, {{"col_1", "desc"}})),
          console(driver, "SELECT * FROM \"" + t + "\" ORDER BY id"),
          console(driver, "SELECT seq FROM sqlite_sequence WHERE name = '" + t + "'")};
}

// A sheet with deleted rows, a fractional ordinal and texts in both fields.
std::string varied_sheet(DriverProcess& driver) {
  const auto t = built_sheet(driver, 2, 4);
  const std::string q = "\"" + t + "\"";
  console(driver, "UPDATE " + q + " SET col_1 = 'r' || id, col_2 = id * 7");
  console(driver, "UPDATE " + q + " SET deleted_at = 1700000000 WHERE id = 2");
  console(driver, "INSERT INTO " + q + " (ordinal, col_1) VALUES (2.5, 'between')");
  return t;
}

TEST(StorageSwitch, ToFileAndBackKeepsEverything) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  DriverProcess driver;
  const auto a = varied_sheet(driver);
  const auto b = built_sheet(driver, 1, 3);
  console(driver, "CREATE TABLE extra (k, v)");
  console(driver, "INSERT INTO extra VALUES (1, 'one')");
  const json before_a = snapshot(driver, a);
  const json before_b = snapshot(driver, b);

  EXPECT_EQ(driver.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_EQ(snapshot(driver, a), before_a);
  EXPECT_EQ(snapshot(driver, b), before_b);
  EXPECT_EQ(console(driver, "SELECT * FROM extra"), json::parse(R"([["1","one"]])"));
  // The working database is the file now: a change lands there.
  console(driver, "INSERT INTO extra VALUES (2, 'two')");
  // A new sheet runs the settings block on the file connection.
  const auto c = built_sheet(driver, 1, 1);
  EXPECT_EQ(console(driver, "PRAGMA journal_mode"), json::parse(R"([["wal"]])"));

  EXPECT_EQ(driver.ok("invoke_to_memory_base"), nullptr);
  EXPECT_EQ(snapshot(driver, a), before_a);
  EXPECT_EQ(driver.ok("invoke_info", {{"table", c}})["total"], 1);
  console(driver, "INSERT INTO extra VALUES (3, 'three')");
  // Ids keep counting past every id the table held.
  console(driver, "INSERT INTO \"" + a + "\" (ordinal) VALUES (9)");
  EXPECT_EQ(console(driver, "SELECT MAX(id) FROM \"" + a + "\""), json::parse(R"([["6"]])"));

  // Another program can open the file once the working database has moved away, and the file
  // holds what it held at the second switch, not the later change.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM extra", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
  sqlite3_finalize(stmt);
  sqlite3_close(other);
}

TEST(StorageSwitch, MemoryToMemoryKeepsEveryTable) {
  DriverProcess driver;
  const auto a = varied_sheet(driver);
  const json before = snapshot(driver, a);
  EXPECT_EQ(driver.ok("invoke_to_memory_base"), nullptr);
  EXPECT_EQ(snapshot(driver, a), before);
  // Temporary tables belong to the old connection and are gone.
  console(driver, "CREATE TEMP TABLE scratch (x)");
  EXPECT_EQ(driver.ok("invoke_to_memory_base"), nullptr);
  EXPECT_EQ(driver.err("invoke_query_console", {{"query", "SELECT * FROM scratch"}}),
            "no such table: scratch");
}

TEST(StorageSwitch, OntoAnExistingDatabaseReplacesItsTables) {
  TempDir dir;
  const std::string file = dir.path() + "/old.sqlite";
  {
    DriverProcess other;
    console(other, "CREATE TABLE leftover (x)");
    ASSERT_EQ(other.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  }
  DriverProcess driver;
  const auto a = built_sheet(driver, 1, 2);
  ASSERT_EQ(driver.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_EQ(console(driver, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            json::array({{a}, {"sqlite_sequence"}}));
}

TEST(StorageSwitch, FailuresLeaveTheOldConnection) {
  TempDir dir;
  const std::string csv = dir.write("data.csv", "a,b,c\n1,2,3\n4,5,6\n7,8,9\n");
  const std::string missing_folder = dir.path() + "/no/such/folder/x.sqlite";
  DriverProcess driver;
  const auto a = varied_sheet(driver);
  const json before = snapshot(driver, a);
  struct Case {
    const char* what;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"not a database", csv, "file is not a database"},
      {"missing folder", missing_folder, "unable to open database file: " + missing_folder},
      {"a NUL in the name", std::string("ab\0cd", 5),
       "nul byte found in provided data at position: 2"},
      {"a folder", dir.path(), "unable to open database file: " + dir.path()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(driver.err("invoke_to_file_base", {{"file", c.file}}), c.text) << c.what;
    EXPECT_EQ(snapshot(driver, a), before) << c.what;
  }
  // The CSV file is left as it was.
  EXPECT_EQ(gridlark::test::read_file(csv), "a,b,c\n1,2,3\n4,5,6\n7,8,9\n");
  // Opening never makes folders.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/no"));
}

// Switching would close the connection and with it the transaction that the console began,
// dropping its changes: both switches are refused with what ends it, and work once it ended.
TEST(StorageSwitch, RefusedWhileTheConsolesTransactionIsOpen) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  DriverProcess driver;
  const auto a = varied_sheet(driver);
  console(driver, "BEGIN");
  console(driver, "DELETE FROM \"" + a + "\" WHERE id = 1");
  const std::string open_transaction =
      "a transaction begun in the SQL console is still open; end it there with COMMIT or "
      "ROLLBACK, then try again";
  EXPECT_EQ(driver.err("invoke_to_file_base", {{"file", file}}), open_transaction);
  EXPECT_EQ(driver.err("invoke_to_memory_base"), open_transaction);
  EXPECT_FALSE(std::filesystem::exists(file));
  console(driver, "COMMIT");
  const json after = snapshot(driver, a);
  ASSERT_EQ(driver.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_EQ(snapshot(driver, a), after);
  EXPECT_EQ(driver.finish(), 0);
}

TEST(StorageSwitch, ABusyTargetIsRejectedAndChangesNothing) {
  TempDir dir;
  const std::string file = dir.path() + "/held.sqlite";
  // Another program holds a write lock on the target for the whole attempt.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder,
                         "CREATE TABLE mine (x); INSERT INTO mine VALUES (1); BEGIN "
                         "EXCLUSIVE; INSERT INTO mine VALUES (2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  DriverProcess driver;
  const auto a = varied_sheet(driver);
  const json before = snapshot(driver, a);
  EXPECT_EQ(driver.err("invoke_to_file_base", {{"file", file}}),
            "the database file " + file + " is in use by another program (database is locked)");
  EXPECT_EQ(snapshot(driver, a), before);
  ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(holder, "SELECT COUNT(*) FROM mine", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
  sqlite3_finalize(stmt);
  sqlite3_close(holder);
}

TEST(StorageSwitch, BetweenTheStepsOfARunningWorker) {
  TempDir dir;
  const std::string file = dir.path() + "/mid.sqlite";
  DriverProcess driver;
  // Enough fields that the switch lands while the worker is still adding them.
  const auto t = driver.ok("invoke_create_sheet", {{"column", 300}, {"record", 50}});
  ASSERT_EQ(driver.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_EQ(driver.wait_event("emit-open"), t);
  const std::string name = t.get<std::string>();
  // Every step, before and after the switch, reached the working database.
  EXPECT_EQ(driver.ok("invoke_info", {{"table", name}})["total"], 50);
  EXPECT_EQ(driver.ok("invoke_info", {{"table", name}})["columns"].size(), 300u);
  EXPECT_EQ(console(driver,
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                    "tbl_name = '" +
                        name + "'"),
            json::parse(R"([["603"]])"));
  // The same file, whichever separator the system writes (Windows writes its own).
  const auto normal = [](const std::string& path) {
    return gridlark::utf8_path(gridlark::native_path(path).lexically_normal());
  };
  EXPECT_EQ(normal(console(driver, "PRAGMA database_list")[0][2].get<std::string>()), normal(file));
}

}  // namespace
