// invoke_query_console through the driver: values by storage class, statements of every kind
// run as typed, and the statement rules' rejections.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
