// Stopping a console query through the driver: the stop is answered at once, not in turn
// behind the query; the query answers "interrupted" wherever it was (running, or waiting
// behind another), a changing statement keeps nothing, and the lock is free afterwards. An
// answer beyond the bound stops with a text that says so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/driver_process.h"
#include "support/sheet_queries.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::scalar;
using nlohmann::json;

constexpr const char* kNeverEnds =
    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r";

std::string error_of(const json& answer) {
  EXPECT_TRUE(answer.contains("err")) << answer.dump();
  return answer.contains("err") ? answer["err"].get<std::string>() : std::string();
}

// Gives a query sent just before the time to start stepping.
void let_it_run() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

TEST(ConsoleStop, AQueryThatNeverEndsIsStoppedAndTheLockIsFree) {
  DriverProcess d;
  const std::string table = built_sheet(d, 2, 3);
  struct Case {
    const char* what;
    std::string sql;
  };
  const Case cases[] = {
      {"a count that never ends", kNeverEnds},
      {"rows that never end",
       "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r "
       "WHERE i < 0"},
      {"a sort of rows that never end",
       "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i FROM r ORDER "
       "BY -i LIMIT 1"},
  };
  for (const auto& c : cases) {
    const long query = d.send("invoke_query_console", {{"query", c.sql}});
    let_it_run();
    const long stop = d.send("invoke_query_console_stop");
    EXPECT_EQ(d.answer(stop), json({{"id", stop}, {"ok", nullptr}})) << c.what;
    EXPECT_EQ(error_of(d.answer(query)), "interrupted") << c.what;
    // The lock is free: a command and a worker both get it.
    EXPECT_EQ(console(d, "SELECT count(*) FROM \"" + table + "\""), json::parse(R"([["3"]])"))
        << c.what;
  }
  EXPECT_EQ(built_sheet(d, 1, 1).size(), 9u);
  EXPECT_EQ(d.finish(), 0);
}

// Every console query sent before the stop ends, the one running and the one still waiting
// for its turn behind it; a query sent after the stop runs as usual.
TEST(ConsoleStop, AStopEndsTheQueriesSentBeforeItOnly) {
  DriverProcess d;
  const long running = d.send("invoke_query_console", {{"query", kNeverEnds}});
  const long waiting = d.send("invoke_query_console", {{"query", "SELECT 'never run'"}});
  let_it_run();
  const long stop = d.send("invoke_query_console_stop");
  const long after = d.send("invoke_query_console", {{"query", "SELECT 'after'"}});
  EXPECT_TRUE(d.answer(stop).contains("ok"));
  EXPECT_EQ(error_of(d.answer(running)), "interrupted");
  EXPECT_EQ(error_of(d.answer(waiting)), "interrupted");
  EXPECT_EQ(d.answer(after)["ok"], json::parse(R"([["after"]])"));
  EXPECT_EQ(d.finish(), 0);
}

// A stop with nothing to stop changes nothing for the next query.
TEST(ConsoleStop, AStopWithNoQueryLeavesTheNextOneAlone) {
  DriverProcess d;
  EXPECT_EQ(d.ok("invoke_query_console_stop"), nullptr);
  EXPECT_EQ(console(d, "SELECT 1"), json::parse(R"([["1"]])"));
  EXPECT_EQ(d.ok("invoke_query_console_stop"), nullptr);
  EXPECT_EQ(console(d, "SELECT 2"), json::parse(R"([["2"]])"));
  EXPECT_EQ(d.finish(), 0);
}

// An interrupted statement is rolled back as a whole, by SQLite's rules.
TEST(ConsoleStop, AnInterruptedInsertKeepsNoRow) {
  DriverProcess d;
  console(d, "CREATE TABLE k (v INTEGER)");
  const long query = d.send(
      "invoke_query_console",
      {{"query",
        "INSERT INTO k WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT i "
        "FROM r"}});
  let_it_run();
  d.send("invoke_query_console_stop");
  EXPECT_EQ(error_of(d.answer(query)), "interrupted");
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM k"), "0");
  EXPECT_EQ(d.finish(), 0);
}

// An answer past the bound stops with a text that says so, whether many rows or one wide value
// make it; the program goes on and the tables stay as they were.
TEST(ConsoleBound, AnAnswerPastTheBoundStopsWithItsText) {
  DriverProcess d;
  console(d, "CREATE TABLE kept (v TEXT)");
  console(d, "INSERT INTO kept VALUES ('a'), ('b')");
  struct Case {
    const char* what;
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"300,000 rows of a thousand characters",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) SELECT "
       "printf('%.1000c', 'x') FROM n",
       nullptr},
      {"one blob whose text would pass the bound", "SELECT 1, zeroblob(100000000)", "0"},
  };
  for (const auto& c : cases) {
    const std::string text = error_of(d.call("invoke_query_console", {{"query", c.sql}}));
    const std::string head =
        "the answer of invoke_query_console is larger than 256 MiB: stopped after ";
    EXPECT_TRUE(text.starts_with(head)) << c.what << ": " << text;
    EXPECT_TRUE(text.ends_with(" rows; narrow the query with WHERE or LIMIT")) << text;
    if (c.rows != nullptr) {
      EXPECT_EQ(text, head + c.rows + " rows; narrow the query with WHERE or LIMIT");
    }
    EXPECT_EQ(scalar(d, "SELECT group_concat(v) FROM kept"), "a,b") << c.what;
  }
  EXPECT_EQ(d.finish(), 0);
}

}  // namespace
