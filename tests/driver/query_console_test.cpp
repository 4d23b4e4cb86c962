// invoke_query_console through the driver: values by storage class, statements of every kind
// run as typed, and the statement rules' rejections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using nlohmann::json;

TEST(QueryConsole, ValuesByStorageClass) {
  DriverProcess driver;
  struct Case {
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT 1, 'a', NULL, 2.5, x'0102'", R"([["1","a","","2.5","[1, 2]"]])"},
      {"SELECT 1.0, 1e20, 1e-7, 9e999, -9e999",
       R"([["1","100000000000000000000","0.0000001","inf","-inf"]])"},
      {"SELECT -0.5, 0.1 + 0.2, 123456.789, -9223372036854775808",
       R"([["-0.5","0.30000000000000004","123456.789","-9223372036854775808"]])"},
      {"SELECT x'', CAST(x'e38182ff' AS TEXT)", "[[\"[]\",\"\xE3\x81\x82\xEF\xBF\xBD\"]]"},
      {"SELECT 'a\"b\\c' || char(10)", R"([["a\"b\\c\n"]])"},
      {"VALUES (1), (2), (3)", R"([["1"],["2"],["3"]])"},
      {"SELECT 1 WHERE 0", "[]"},
      {"SELECT 1;  -- trailing", R"([["1"]])"},
  };
  for (const auto& c : cases) EXPECT_EQ(console(driver, c.sql), json::parse(c.rows)) << c.sql;
}

TEST(QueryConsole, StatementsRunAsTyped) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 1, 2);
  const std::string q = "\"" + t + "\"";
  EXPECT_EQ(console(driver, "CREATE TABLE notes (a, b)"), json::array());
  EXPECT_EQ(console(driver, "INSERT INTO notes VALUES (1, 'x'), (2, NULL)"), json::array());
  EXPECT_EQ(console(driver, "SELECT * FROM notes ORDER BY a"),
            json::parse(R"([["1","x"],["2",""]])"));
  // Deleted rows are answered too; the console applies no filter of its own.
  console(driver, "UPDATE " + q + " SET deleted_at = 5 WHERE id = 1");
  EXPECT_EQ(console(driver, "SELECT id, ordinal, deleted_at, col_1, col_1_real FROM " + q),
            json::parse(R"([["1","1","5","",""],["2","2","","",""]])"));
  EXPECT_EQ(console(driver, "SELECT * FROM " + q + " WHERE id > 99"), json::array());
  // A transaction opened here stays open until a later console statement ends it.
  EXPECT_EQ(console(driver, "BEGIN"), json::array());
  console(driver, "INSERT INTO notes VALUES (3, 'y')");
  EXPECT_EQ(console(driver, "ROLLBACK"), json::array());
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM notes"), json::parse(R"([["2"]])"));
}

TEST(QueryConsole, Rejections) {
  DriverProcess driver;
  console(driver, "CREATE TABLE k (v INTEGER PRIMARY KEY)");
  struct Case {
    const char* sql;
    const char* text;
  };
  const Case cases[] = {
      {"INSERT INTO k VALUES (1); INSERT INTO k VALUES (2)", "Multiple statements provided"},
      {"SELECT ?", "Wrong number of parameters passed to query. Got 0, needed 1"},
      {"-- nothing here", "bad parameter or other API misuse"},
      {";", "bad parameter or other API misuse"},
      {"SELEC 1", "near \"SELEC\": syntax error in SELEC 1 at offset 0"},
      {"SELECT * FROM nowhere", "no such table: nowhere"},
      {"SELECT abs(-9223372036854775807 - 1)", "integer overflow"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(driver.err("invoke_query_console", {{"query", c.sql}}), c.text) << c.sql;
  // Neither of the two statements ran, and the connection is still usable.
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM k"), json::parse(R"([["0"]])"));
  // Rows gathered before a failing step are discarded; what the statement changed stays.
  console(driver, "INSERT INTO k VALUES (1)");
  EXPECT_EQ(
      driver.err("invoke_query_console", {{"query", "INSERT INTO k VALUES (2), (1) RETURNING v"}}),
      "UNIQUE constraint failed: k.v");
}

// Asked for, the answer also names every table that the statement wrote, from what SQLite
// compiled (triggers included), and keeps its rows as they are; reading statements name none,
// and the schema's own tables are never named.
TEST(QueryConsole, NamesTheTablesAStatementWrote) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 1, 2);
  const std::string q = "\"" + t + "\"";
  console(driver, "CREATE TABLE log (v)");
  console(driver, "CREATE TABLE other (v)");
  const auto changes = [&](const std::string& sql) {
    return driver.ok("invoke_query_console", {{"query", sql}, {"withChanges", true}});
  };
  struct Case {
    std::string sql;
    json rows;
    std::vector<std::string> tables;
  };
  const Case cases[] = {
      {"SELECT COUNT(*) FROM " + q, json::parse(R"([["2"]])"), {}},
      {"UPDATE " + q + " SET col_1 = 'x' WHERE id = 1", json::array(), {t}},
      {"UPDATE " + q + " SET col_1 = 'x' WHERE 0", json::array(), {t}},
      {"INSERT INTO " + q + " (ordinal, col_1) VALUES (3, 'y') RETURNING col_1",
       json::parse(R"([["y"]])"),
       {t}},
      {"DELETE FROM " + q + " WHERE id = 3", json::array(), {t}},
      {"ALTER TABLE " + q + " ADD COLUMN extra TEXT", json::array(), {t}},
      {"CREATE TABLE made (a)", json::array(), {"made"}},
      {"CREATE TRIGGER keep AFTER INSERT ON other BEGIN INSERT INTO log VALUES (new.v); END",
       json::array(),
       {}},
      {"INSERT INTO other VALUES (1)", json::array(), {"log", "other"}},
      {"DROP TABLE made", json::array(), {"made"}},
      {"BEGIN", json::array(), {}},
      {"ROLLBACK", json::array(), {}},
  };
  for (const auto& c : cases) {
    const json answer = changes(c.sql);
    EXPECT_EQ(answer["rows"], c.rows) << c.sql;
    EXPECT_EQ(answer["changedTables"], json(c.tables)) << c.sql;
  }
  // Without the key, or with it false, the answer is the bare rows, as before.
  EXPECT_EQ(driver.ok("invoke_query_console", {{"query", "SELECT 1"}, {"withChanges", false}}),
            json::parse(R"([["1"]])"));
  EXPECT_EQ(console(driver, "SELECT 1"), json::parse(R"([["1"]])"));
  EXPECT_EQ(driver.err("invoke_query_console", {{"query", "SELECT 1"}, {"withChanges", "yes"}}),
            "invalid args `withChanges` for command `invoke_query_console`: invalid type: string "
            "\"yes\", expected a boolean");
  // A statement that fails answers its rejection, with changes asked for or not.
  EXPECT_EQ(driver.err("invoke_query_console",
                       {{"query", "UPDATE nowhere SET v = 1"}, {"withChanges", true}}),
            "no such table: nowhere");
}

}  // namespace
