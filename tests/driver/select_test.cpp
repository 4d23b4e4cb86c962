// invoke_select through the driver: pages, positions that skip deleted rows and stay with
// their rows under a sort, filters whose values are bound and never pasted, and the refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::page_args;
using gridlark::test::TempDir;
using nlohmann::json;

// Gives each test its own driver process and one sheet from built_sheet with two field columns and
// no rows of its own, then fills it with five rows. t is the name built_sheet returns, and q is
// that name in double quotes for pasting into console SQL.
class Select : public ::testing::Test {
 protected:
  // The order matters: built_sheet must create the table before the console can insert into it.
  // Row 2 is marked through deleted_at, not removed, so it stays stored. The console count of 5 in
  // Refusals still sees it, while pages answer only the four live rows: ids 1, 3, 4 and 5 with
  // col_1 b, a, c and e.
  void SetUp() override {
    t = built_sheet(driver, 2, 0);
    q = "\"" + t + "\"";
    // ids 1..5: col_1 b a c d e, col_2 numbers 3, 7, (none), 5.5, 10; row 2 is deleted.
    console(driver, "INSERT INTO " + q +
                        " (ordinal, col_1, col_2, col_2_real) VALUES (1, 'b', '3', 3), (2, 'x', "
                        "'7', 7), (3, 'a', NULL, NULL), (4, 'c', '5.5', 5.5), (5, 'e', '10', 10)");
    // Pages keep rows whose deleted_at IS NULL, as the page SQL quoted in the missing-column
    // refusals shows, so any non-NULL value hides row 2.
    console(driver, "UPDATE " + q + " SET deleted_at = 1700000000 WHERE id = 2");
  }
  // Returns the answer of an invoke_select that succeeds; the refusal tests call driver.err
  // directly instead.
  json page(json args) { return driver.ok("invoke_select", args); }

  DriverProcess driver;
  std::string t;
  std::string q;
};

// total always counts the live rows, whatever the filters, while filteredTotal counts those that
// meet them. ordinals are positions 1..n among live rows in stored order, and storedOrdinals are
// the ordinal column itself, so with row 2 hidden, stored 3.0 shows at position 2.0. page_args
// takes the table, the columns, then the offset and then the limit.
TEST_F(Select, PagesAndPositions) {
  // This is 2^64−1, the largest unsigned 64-bit value and far past the signed range.
  constexpr unsigned long long kBeyond = 18446744073709551615ull;
  struct Case {
    const char* what;
    json args;
    const char* expected;
  };
  const json cols = {"col_1"};
  // A worked case: "second page of two" has offset 2 and limit 2 over b, a, c, e and answers c and
  // e, at positions 3.0 and 4.0 and stored ordinals 4.0 and 5.0. A filter value such as '5' is a
  // quoted text, yet against col_2_real it compares as a number: 5.5 and 10 pass, while 3 and NULL
  // do not, so filteredTotal is 2 while total stays 4. 9223372036854775808 is one past the largest
  // signed value.
  const Case cases[] = {
      {"all live rows", page_args(t, cols),
       R"({"total":4,"data":[["b"],["a"],["c"],["e"]],"ids":[1,3,4,5],"ordinals":[1.0,2.0,3.0,4.0],"storedOrdinals":[1.0,3.0,4.0,5.0],"filteredTotal":4})"},
      {"limit 0 ignores the offset", page_args(t, cols, 500, 0),
       R"({"total":4,"data":[["b"],["a"],["c"],["e"]],"ids":[1,3,4,5],"ordinals":[1.0,2.0,3.0,4.0],"storedOrdinals":[1.0,3.0,4.0,5.0],"filteredTotal":4})"},
      {"second page of two", page_args(t, cols, 2, 2),
       R"({"total":4,"data":[["c"],["e"]],"ids":[4,5],"ordinals":[3.0,4.0],"storedOrdinals":[4.0,5.0],"filteredTotal":4})"},
      {"offset past the end", page_args(t, cols, 10, 2),
       R"({"total":4,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[],"filteredTotal":4})"},
      {"sort keeps each position with its row", page_args(t, cols, 0, 0, {{"col_1", "desc"}}),
       R"({"total":4,"data":[["e"],["c"],["b"],["a"]],"ids":[5,4,1,3],"ordinals":[4.0,3.0,1.0,2.0],"storedOrdinals":[5.0,4.0,1.0,3.0],"filteredTotal":4})"},
      {"number sort puts NULL first", page_args(t, {"col_2"}, 0, 2, {{"col_2_real", "asc"}}),
       R"({"total":4,"data":[[""],["3"]],"ids":[3,1],"ordinals":[2.0,1.0],"storedOrdinals":[3.0,1.0],"filteredTotal":4})"},
      {"bound number filter compares numerically",
       page_args(t, {"col_2", "col_1"}, 0, 0, json::object(),
                 json::array({{{"column", "col_2_real"}, {"operator", ">"}, {"value", "'5'"}}})),
       R"({"total":4,"data":[["5.5","c"],["10","e"]],"ids":[4,5],"ordinals":[3.0,4.0],"storedOrdinals":[4.0,5.0],"filteredTotal":2})"},
      {"no row meets the filters",
       page_args(t, cols, 0, 0, json::object(),
                 json::array({{{"column", "col_1"}, {"operator", "="}, {"value", "'zz'"}}})),
       R"({"total":4,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[],"filteredTotal":0})"},
      {"LIKE with a quote in the value",
       page_args(t, cols, 0, 0, json::object(),
                 json::array({{{"column", "col_1"}, {"operator", "<>"}, {"value", "'it''s'"}},
                              {{"column", "col_1"}, {"operator", "LIKE"}, {"value", "'_'"}}})),
       R"({"total":4,"data":[["b"],["a"],["c"],["e"]],"ids":[1,3,4,5],"ordinals":[1.0,2.0,3.0,4.0],"storedOrdinals":[1.0,3.0,4.0,5.0],"filteredTotal":4})"},
      {"empty columns give rows without cells", page_args(t, json::array(), 1, 2),
       R"({"total":4,"data":[[],[]],"ids":[3,4],"ordinals":[2.0,3.0],"storedOrdinals":[3.0,4.0],"filteredTotal":4})"},
      {"NULL cells are empty texts", page_args(t, {"col_2", "col_2", "col_1"}, 1, 1),
       R"({"total":4,"data":[["","","a"]],"ids":[3],"ordinals":[2.0],"storedOrdinals":[3.0],"filteredTotal":4})"},
      // Bounds past the signed 64-bit range, which SQLite cannot take, are read as the largest
      // it can: no bound, and past the end.
      {"a limit past the signed range is no bound", page_args(t, cols, 1, kBeyond),
       R"({"total":4,"data":[["a"],["c"],["e"]],"ids":[3,4,5],"ordinals":[2.0,3.0,4.0],"storedOrdinals":[3.0,4.0,5.0],"filteredTotal":4})"},
      {"an offset past the signed range is past the end", page_args(t, cols, kBeyond, 2),
       R"({"total":4,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[],"filteredTotal":4})"},
      {"sorted, with a limit past the signed range",
       page_args(t, cols, 1, kBeyond, {{"col_1", "desc"}}),
       R"({"total":4,"data":[["c"],["b"],["a"]],"ids":[4,1,3],"ordinals":[3.0,1.0,2.0],"storedOrdinals":[4.0,1.0,3.0],"filteredTotal":4})"},
      {"filtered, with both bounds just past the signed range",
       page_args(t, cols, 9223372036854775808ull, 9223372036854775808ull, json::object(),
                 json::array({{{"column", "col_2_real"}, {"operator", ">"}, {"value", "'5'"}}})),
       R"({"total":4,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[],"filteredTotal":2})"},
      {"filtered, with a limit past the signed range",
       page_args(t, cols, 1, kBeyond, json::object(),
                 json::array({{{"column", "col_2_real"}, {"operator", ">"}, {"value", "'5'"}}})),
       R"({"total":4,"data":[["e"]],"ids":[5],"ordinals":[4.0],"storedOrdinals":[5.0],"filteredTotal":2})"},
  };
  // Each answer is compared as a whole object, so any extra or missing key fails the case named by
  // what.
  for (const auto& c : cases) EXPECT_EQ(page(c.args), json::parse(c.expected)) << c.what;
}

// The row with ordinal 1.5 gets id 6 and shows between ids 1 and 3. The second row gets id 7 and
// shares ordinal 4 with id 4, so the id breaks the tie.
TEST_F(Select, InsertedRowsBetweenOthersAndTies) {
  // A row the grid inserted between rows 1 and 3, never edited, and a console row tying with
  // row 4: positions follow ordinal then id, stored ordinals stay as stored.
  console(driver, "INSERT INTO " + q + " (ordinal) VALUES (1.5)");
  console(driver, "INSERT INTO " + q + " (ordinal, col_1) VALUES (4, 'tie')");
  // Positions are renumbered 1.0 to 6.0 in order ids 1, 6, 3, 4, 7, 5, while storedOrdinals keep
  // 1.5 and the two 4.0 values. Row 6 has NULL cells, which answer as empty texts.
  EXPECT_EQ(
      page(page_args(t, {"col_1", "col_2"})),
      json::parse(
          R"({"total":6,"data":[["b","3"],["",""],["a",""],["c","5.5"],["tie",""],["e","10"]],"ids":[1,6,3,4,7,5],"ordinals":[1.0,2.0,3.0,4.0,5.0,6.0],"storedOrdinals":[1.0,1.5,3.0,4.0,4.0,5.0],"filteredTotal":6})"));
  // Sorted on col_1 ascending, NULL comes first, so id 6 at position 2. Then follow a at 3, b at
  // 1, c at 4, e at 6 and tie at 5, giving [2,3,1,4,6,5].
  EXPECT_EQ(page(page_args(t, {"col_1"}, 0, 0, {{"col_1", "asc"}}))["ordinals"],
            json::parse("[2.0,3.0,1.0,4.0,6.0,5.0]"));
}

// The cases show that operators and sort directions are matched case-sensitively. A filter value
// must be exactly one single-quoted text literal with any inner quote doubled; anything else is
// refused, and the refusal echoes the value unchanged.
TEST_F(Select, Refusals) {
  struct Case {
    const char* what;
    json args;
    std::string expected;
  };
  // Builds page arguments for the col_1 column with exactly one filter and no sort, so each case
  // changes only the filter.
  const auto filter = [&](const char* column, const char* op, const char* value) {
    return page_args(t, {"col_1"}, 0, 0, json::object(),
                     json::array({{{"column", column}, {"operator", op}, {"value", value}}}));
  };
  const Case cases[] = {
      {"operator outside the five", filter("col_1", "!=", "'a'"), "invalid filter operator: !="},
      {"lower-case like", filter("col_1", "like", "'a'"), "invalid filter operator: like"},
      {"direction in capitals", page_args(t, {"col_1"}, 0, 0, {{"col_1", "ASC"}}),
       "invalid sort direction: ASC"},
      {"bare number", filter("col_2_real", ">", "5"), "invalid filter value: 5"},
      {"injection after a literal", filter("col_1", "=", "'a' OR 1=1 --'"),
       "invalid filter value: 'a' OR 1=1 --'"},
      {"unterminated", filter("col_1", "=", "'a"), "invalid filter value: 'a"},
      {"lone inner quote", filter("col_1", "=", "'a'b'"), "invalid filter value: 'a'b'"},
      {"two literals", filter("col_1", "=", "'a' 'b'"), "invalid filter value: 'a' 'b'"},
      {"a blob", filter("col_1", "=", "x'00'"), "invalid filter value: x'00'"},
      {"NULL", filter("col_1", "=", "NULL"), "invalid filter value: NULL"},
      {"a subquery", filter("col_1", "=", "(SELECT 1)"), "invalid filter value: (SELECT 1)"},
      {"blank around", filter("col_1", "=", " 'a'"), "invalid filter value:  'a'"},
      {"missing table", page_args("Tnothere", {"col_1"}), "no such table: Tnothere"},
      // Double-quoted names would read as texts in this build; a page never takes them so.
      {"missing column", page_args(t, {"col_9"}),
       "no such column: \"col_9\" - should this be a string literal in single-quotes? in SELECT "
       "id, ordinal, \"col_9\" FROM " +
           q + " WHERE deleted_at IS NULL ORDER BY ordinal at offset 20"},
      {"sort on a missing column", page_args(t, {"col_1"}, 0, 0, {{"col_9", "asc"}}),
       "no such column: \"col_9\" - should this be a string literal in single-quotes? in SELECT "
       "id, ordinal, \"col_1\" FROM " +
           q + " WHERE deleted_at IS NULL ORDER BY \"col_9\" asc at offset 79"},
      {"number column as cells", page_args(t, {"col_1", "col_2_real"}, 0, 1),
       "Invalid column type Real at index: 3, name: col_2_real"},
      {"id as a cell", page_args(t, {"id"}), "Invalid column type Integer at index: 0, name: id"},
  };
  // Texts are compared exactly. The refused page SQL shows names in double quotes, with the
  // offsets 20 and 79 pointing at the quoted "col_9". In "number column as cells", index 3 counts
  // id, ordinal and col_1 before col_2_real. The console count that follows is 5, not 4, because
  // it has no deleted_at condition.
  for (const auto& c : cases) EXPECT_EQ(driver.err("invoke_select", c.args), c.expected) << c.what;
  // None of the refused filters touched the table.
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM " + q), json::parse(R"([["5"]])"));
}

// One blob cell anywhere in the rows a page reads fails the whole answer; no partial page is given
// back.
TEST_F(Select, CellsOfOtherTypesFailTheWholeCall) {
  console(driver, "UPDATE " + q + " SET col_1 = x'01' WHERE id = 5");
  // Index 2 is col_1, after id and ordinal. The failure shows because this page, with no limit,
  // reads row 5.
  EXPECT_EQ(driver.err("invoke_select", page_args(t, {"col_1"})),
            "Invalid column type Blob at index: 2, name: col_1");
  // A page that does not reach the row is answered.
  EXPECT_EQ(page(page_args(t, {"col_1"}, 0, 1))["ids"], json::parse("[1]"));
}

// Each step is read back with a fresh page right away, so no answer may come from an earlier
// state.
TEST_F(Select, EditsRenamesAndConsoleChangesShowAtOnce) {
  const json cols = {"col_1"};
  EXPECT_EQ(page(page_args(t, cols))["ids"], json::parse("[1,3,4,5]"));
  // Marks row 1 deleted through invoke_update. The next page renumbers ids 3, 4 and 5 as positions
  // 1.0, 2.0 and 3.0.
  driver.ok("invoke_update",
            {{"table", t}, {"list", {"UPDATE " + q + " SET deleted_at = 1 WHERE id = 1"}}});
  EXPECT_EQ(page(page_args(t, cols))["ordinals"], json::parse("[1.0,2.0,3.0]"));
  // Pages see changes made inside a console transaction that is still open: clearing deleted_at on
  // all five rows gives a total of 5. The ROLLBACK at 312 restores ids 3, 4 and 5.
  console(driver, "BEGIN");
  console(driver, "UPDATE " + q + " SET deleted_at = NULL");
  EXPECT_EQ(page(page_args(t, cols))["total"], 5);
  console(driver, "ROLLBACK");
  EXPECT_EQ(page(page_args(t, cols))["ids"], json::parse("[3,4,5]"));
  // After the rename, the old name is refused and the new one answers the same rows.
  driver.ok("invoke_table_name_change", {{"old", t}, {"new", "renamed"}});
  EXPECT_EQ(driver.err("invoke_select", page_args(t, cols)), "no such table: " + t);
  EXPECT_EQ(page(page_args("renamed", cols))["ids"], json::parse("[3,4,5]"));
  // A different table takes over the old name: its own rows are answered.
  console(driver,
          "CREATE TABLE " + q + " (id INTEGER PRIMARY KEY, ordinal REAL, deleted_at, col_1)");
  console(driver, "INSERT INTO " + q + " VALUES (42, 1, NULL, 'new')");
  EXPECT_EQ(
      page(page_args(t, cols)),
      json::parse(
          R"({"total":1,"data":[["new"]],"ids":[42],"ordinals":[1.0],"storedOrdinals":[1.0],"filteredTotal":1})"));
}

// The first page of a new sort comes before its selection, which a worker builds after the
// answer; the pages asked for at once after it (while the build waits or runs) and later ones
// give the rows of the plain order, ties by id, on a text column without an index and on a
// number column with one, both ways.
TEST_F(Select, PagesOfANewSortBeforeAndAfterItsSelectionIsBuilt) {
  // Adds rows 6..12000 with ordinal i. Because the generated col_1 texts and col_2_real numbers
  // repeat, many rows tie, and the id tie-break decides their order.
  console(driver, "INSERT INTO " + q +
                      " (ordinal, col_1, col_2_real) WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL "
                      "SELECT i + 1 FROM n WHERE i < 12000) SELECT i, 'v' || (i * 7 % 37), "
                      "i * 13 % 501 FROM n");
  // Hides every id divisible by 11. Together with row 2, that leaves 12000 − 1090 − 1 = 10909 live
  // rows, so offset 11500 answers an empty page.
  console(driver, "UPDATE " + q + " SET deleted_at = 1 WHERE id % 11 = 0");
  for (const char* column : {"col_1", "col_2_real"}) {
    for (const char* direction : {"asc", "desc"}) {
      const std::string order = std::string(column) + " " + direction + ", id ASC";
      // The offsets jump around and repeat 0, so pages are asked for both before and after the
      // sorted selection can have been built.
      for (std::uint64_t offset : {0u, 100u, 5000u, 200u, 11500u, 0u}) {
        const json answer = page(page_args(t, {"col_1"}, offset, 100, {{column, direction}}));
        json expected = json::array();
        // The expected ids come from the same order, written out with id ASC as the tie-break and
        // the same deleted_at condition.
        for (const auto& row :
             console(driver, "SELECT id FROM " + q + " WHERE deleted_at IS NULL ORDER BY " + order +
                                 " LIMIT 100 OFFSET " + std::to_string(offset))) {
          // The console answers every value as text, so ids are turned into integers to compare
          // them with the page's numeric ids.
          expected.push_back(std::stoll(row[0].get<std::string>()));
        }
        EXPECT_EQ(answer["ids"], expected) << order << " at " << offset;
        // No filters are given, so filteredTotal must match total on every page.
        EXPECT_EQ(answer["filteredTotal"], answer["total"]);
      }
    }
  }
}

// Row ids at both ends of the 64-bit range, the top one deleted: pages, sorts and filters
// answer as for any ids.
TEST_F(Select, IdsAcrossTheWholeRange) {
  // Id −1 with ordinal 0.5 sorts before every other row, and id 9223372036854775807, the largest
  // signed 64-bit value, with ordinal 6 sorts after all of them.
  console(driver, "INSERT INTO " + q +
                      " (id, ordinal, col_1) VALUES (-1, 0.5, 'low'), "
                      "(9223372036854775807, 6, 'top')");
  const json cols = {"col_1"};
  EXPECT_EQ(page(page_args(t, cols))["ids"], json::parse("[-1,1,3,4,5,9223372036854775807]"));
  console(driver, "UPDATE " + q + " SET deleted_at = 1 WHERE id = 9223372036854775807");
  // Once the top id is hidden, sorting col_1 descending puts low, e and c first. That gives ids
  // −1, 5 and 4, which keep positions 1.0, 5.0 and 4.0 from the plain order.
  const json sorted = page(page_args(t, cols, 0, 3, {{"col_1", "desc"}}));
  EXPECT_EQ(sorted["ids"], json::parse("[-1,5,4]"));
  EXPECT_EQ(sorted["ordinals"], json::parse("[1.0,5.0,4.0]"));
  // The <> 'e' filter drops id 5, and the top id is already hidden, leaving −1, 1, 3 and 4.
  const json filtered =
      page(page_args(t, cols, 0, 10, json::object(),
                     {{{"column", "col_1"}, {"operator", "<>"}, {"value", "'e'"}}}));
  EXPECT_EQ(filtered["ids"], json::parse("[-1,1,3,4]"));
  EXPECT_EQ(filtered["filteredTotal"], 4);
}

// In file mode the working file is held: another program's write to it fails on the lock
// instead of changing the sheet behind the page's back, and the pages stay as they were.
TEST_F(Select, AnotherProgramCannotWriteTheFile) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  // Switches the driver's storage to the file; from then on, the pages read from it.
  driver.ok("invoke_to_file_base", {{"file", file}});
  const json cols = {"col_1"};
  const json sort = {{"col_1", "asc"}};
  EXPECT_EQ(page(page_args(t, cols))["ids"], json::parse("[1,3,4,5]"));
  EXPECT_EQ(page(page_args(t, cols, 0, 2, sort))["ids"], json::parse("[3,1]"));
  sqlite3* other = nullptr;
  // Opening the file from a second connection succeeds; only the write fails.
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // sqlite3_exec stops at the first statement that fails, so the insert is refused with
  // SQLITE_BUSY and the update never runs.
  EXPECT_EQ(sqlite3_exec(other,
                         ("INSERT INTO " + q + " (ordinal, col_1) VALUES (0.5, 'aa'); UPDATE " + q +
                          " SET deleted_at = 1 WHERE id = 4")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_BUSY);
  sqlite3_close(other);
  // Both the plain page and the sorted page answer exactly as before the refused write.
  const json all = page(page_args(t, cols));
  EXPECT_EQ(all["ids"], json::parse("[1,3,4,5]"));
  EXPECT_EQ(all["total"], 4);
  EXPECT_EQ(page(page_args(t, cols, 0, 2, sort))["ids"], json::parse("[3,1]"));
}

}  // namespace
