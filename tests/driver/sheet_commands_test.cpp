// invoke_info, invoke_update, invoke_remove and invoke_table_name_change through the driver:
// their answers, their rejection texts and what they leave in the database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using nlohmann::json;

// total counts rows whose deleted_at is unset: 10 built rows, then 9 after row 4 is marked.
TEST(SheetInfo, CountsLiveRowsAndListsFieldColumns) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 3, 10);
  EXPECT_EQ(driver.ok("invoke_info", {{"table", t}}),
            json::parse(R"({"total":10,"columns":["col_1","col_2","col_3"]})"));
  console(driver, "UPDATE \"" + t + "\" SET deleted_at = 1 WHERE id = 4");
  EXPECT_EQ(driver.ok("invoke_info", {{"table", t}})["total"], 9);
  // Names the console adds are filtered by their prefix and suffix only.
  for (const char* column : {"identity", "price_real", "note", "ordinal2", "when_date"}) {
    console(driver, "ALTER TABLE \"" + t + "\" ADD COLUMN " + column + " TEXT");
  }
  EXPECT_EQ(driver.ok("invoke_info", {{"table", t}})["columns"],
            json::parse(R"(["col_1","col_2","col_3","note"])"));
  // A missing table answers the database's own error text.
  EXPECT_EQ(driver.err("invoke_info", {{"table", "Tmissing1"}}), "no such table: Tmissing1");
  // The key order of the answer is total, then columns.
  EXPECT_EQ(driver.call("invoke_info", {{"table", t}})["ok"].begin().key(), "columns");
}

// Each list entry runs as one statement, and success answers null. The whole list is undone if any
// entry fails.
TEST(SheetUpdate, RunsTheListAllOrNothing) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 1, 3);
  const std::string q = "\"" + t + "\"";
  // Reads col_1 of every row in id order; the console shows a NULL cell as an empty text.
  const auto cells = [&] { return console(driver, "SELECT col_1 FROM " + q + " ORDER BY id"); };

  // An empty list runs nothing and still succeeds.
  EXPECT_EQ(driver.ok("invoke_update", {{"table", t}, {"list", json::array()}}), nullptr);
  // A trailing semicolon or comment on an entry is accepted. The insert sets only ordinal, so the
  // new row, id 4, has NULL in col_1, which the check at 450 confirms.
  EXPECT_EQ(driver.ok("invoke_update", {{"table", t},
                                        {"list",
                                         {"UPDATE " + q + " SET col_1 = 'a' WHERE id = 1;",
                                          "UPDATE " + q + " SET col_1 = 'b' WHERE id = 2 -- note",
                                          "INSERT INTO " + q + " (ordinal) VALUES (1.5)"}}}),
            nullptr);
  EXPECT_EQ(cells(), json::parse(R"([["a"],["b"],[""],[""]])"));
  EXPECT_EQ(console(driver, "SELECT col_1 IS NULL FROM " + q + " WHERE id = 4"),
            json::parse(R"([["1"]])"));

  // A failing entry undoes the entries before it, the ones after it never run, and the
  // rejection is the failing entry's own text.
  struct Case {
    std::string bad;
    std::string text;
  };
  const Case cases[] = {
      {"UPDATE " + q + " SET absent = 1", "no such column: absent"},
      {"UPDATE " + q + " SET col_1 = 'x'; UPDATE " + q + " SET col_1 = 'y'",
       "Multiple statements provided"},
      {"UPDATE " + q + " SET col_1 = ?",
       "Wrong number of parameters passed to query. Got 0, needed 1"},
      {"", "bad parameter or other API misuse"},
      {"-- only a comment", "bad parameter or other API misuse"},
      {"SELECT 1", "Execute returned results - did you mean to call query?"},
      {"PRAGMA user_version", "Execute returned results - did you mean to call query?"},
  };
  // Each bad entry sits between a change to row 1 and a change to row 3. Unchanged cells
  // afterwards show that the first was undone and the last never ran.
  for (const auto& c : cases) {
    EXPECT_EQ(
        driver.err("invoke_update", {{"table", t},
                                     {"list",
                                      {"UPDATE " + q + " SET col_1 = 'changed' WHERE id = 1", c.bad,
                                       "UPDATE " + q + " SET col_1 = 'after' WHERE id = 3"}}}),
        c.text)
        << c.bad;
    EXPECT_EQ(cells(), json::parse(R"([["a"],["b"],[""],[""]])")) << c.bad;
  }
  // Applying the corrected list once gives exactly one new row: nothing ran twice.
  EXPECT_EQ(driver.ok("invoke_update", {{"table", t},
                                        {"list",
                                         {"INSERT INTO " + q + " (ordinal, col_1) VALUES (9, 'n')",
                                          "UPDATE " + q + " SET col_1 = 'c' WHERE id = 3"}}}),
            nullptr);
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM " + q + " WHERE col_1 = 'n'"),
            json::parse(R"([["1"]])"));
  EXPECT_EQ(console(driver, "SELECT col_1 FROM " + q + " WHERE id = 3"), json::parse(R"([["c"]])"));
}

// The first update succeeds inside the console's open transaction. The second fails and undoes
// only its own change to row 2, so the console's COMMIT keeps 'k' and leaves row 2 empty.
TEST(SheetUpdate, SavepointNestsInsideAnOpenConsoleTransaction) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 1, 2);
  const std::string q = "\"" + t + "\"";
  console(driver, "BEGIN");
  EXPECT_EQ(driver.ok("invoke_update",
                      {{"table", t}, {"list", {"UPDATE " + q + " SET col_1 = 'k' WHERE id = 1"}}}),
            nullptr);
  // Only a rejection is required here; its text is not checked.
  EXPECT_FALSE(driver
                   .err("invoke_update", {{"table", t},
                                          {"list",
                                           {"UPDATE " + q + " SET col_1 = 'gone' WHERE id = 2",
                                            "UPDATE nowhere SET a = 1"}}})
                   .empty());
  console(driver, "COMMIT");
  EXPECT_EQ(console(driver, "SELECT col_1 FROM " + q + " ORDER BY id"),
            json::parse(R"([["k"],[""]])"));
}

// Dropping the table also leaves no sqlite_master entry with its tbl_name, so its indexes are gone
// too.
TEST(SheetRemove, DropsTheTableAndIgnoresMissingOnes) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 2, 2);
  EXPECT_EQ(driver.ok("invoke_remove", {{"table", t}}), nullptr);
  EXPECT_EQ(console(driver, "SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = '" + t + "'"),
            json::parse(R"([["0"]])"));
  // Removing the same table again, or a name with a double quote that never existed, still answers
  // null.
  EXPECT_EQ(driver.ok("invoke_remove", {{"table", t}}), nullptr);
  EXPECT_EQ(driver.ok("invoke_remove", {{"table", "no\"such"}}), nullptr);
}

TEST(SheetRename, KeepsRowsColumnsAndIndexNames) {
  DriverProcess driver;
  const auto t = built_sheet(driver, 2, 4);
  struct Case {
    std::string new_name;
  };
  // Names with a blank, a double quote and a single quote are written as quoted identifiers.
  const Case cases[] = {{"売上 2024"}, {"a\"b"}, {"it's"}, {"plain"}};
  // Each rename starts from the previous new name, so all four renames apply to the same table.
  std::string current = t;
  for (const auto& c : cases) {
    EXPECT_EQ(driver.ok("invoke_table_name_change", {{"old", current}, {"new", c.new_name}}),
              nullptr)
        << c.new_name;
    current = c.new_name;
    // After each rename, the row count and the field columns stay the same under the new name.
    EXPECT_EQ(driver.ok("invoke_info", {{"table", current}}),
              json::parse(R"({"total":4,"columns":["col_1","col_2"]})"))
        << c.new_name;
  }
  // The seven indexes keep names built from the original t, not from the new names; only their
  // tbl_name follows the table.
  EXPECT_EQ(console(driver,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                    "'plain' ORDER BY name"),
            json::parse("[[\"" + t + "_deleted_at_index\"],[\"" + t + "_index\"],[\"" + t +
                        "_ordinal_index\"],[\"index_" + t + "_col_1_date\"],[\"index_" + t +
                        "_col_1_real\"],[\"index_" + t + "_col_2_date\"],[\"index_" + t +
                        "_col_2_real\"]]"));
  // Renaming a table to its own name is refused as a name clash. Renaming a missing table is
  // refused with no such table.
  EXPECT_EQ(driver.err("invoke_table_name_change", {{"old", "plain"}, {"new", "plain"}}),
            "there is already another table or index with this name: plain");
  EXPECT_EQ(driver.err("invoke_table_name_change", {{"old", "gone"}, {"new", "x"}}),
            "no such table: gone");
}

// A removed sheet gives its pages back at once: the database does not keep them as free pages
// that stay in memory and that every storage switch copies.
TEST(SheetRemove, GivesTheSheetsPagesBack) {
  gridlark::test::TempDir dir;
  DriverProcess d;
  const std::string kept = built_sheet(d, 2, 100);
  // 30000 rows in three columns give the database well over 500 pages before the removal.
  const std::string removed = built_sheet(d, 3, 30000);
  const auto pages = [&d] {
    return std::stol(console(d, "PRAGMA page_count")[0][0].get<std::string>());
  };
  const long with_both = pages();
  ASSERT_GT(with_both, 500);
  // Right after the removal, no pages are left on the freelist and fewer than 100 remain.
  ASSERT_EQ(d.ok("invoke_remove", {{"table", removed}}), nullptr);
  EXPECT_EQ(console(d, "PRAGMA freelist_count"), json::array({json::array({"0"})}));
  EXPECT_LT(pages(), 100);
  const std::string file = dir.path() + "/small.sqlite";
  // The file written after the removal stays under 100 × 4096 bytes, and the kept sheet still has
  // all 100 rows.
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_LT(std::filesystem::file_size(file), 100u * 4096u);
  EXPECT_EQ(console(d, "SELECT count(*) FROM \"" + kept + "\""),
            json::array({json::array({"100"})}));
  // Given back also while the console holds a transaction open, and kept by its ROLLBACK.
  const std::string again = built_sheet(d, 3, 5000);
  // Even with the console's transaction open, removal leaves no free pages. The ROLLBACK then
  // brings back the table with all 5000 rows.
  console(d, "BEGIN");
  ASSERT_EQ(d.ok("invoke_remove", {{"table", again}}), nullptr);
  EXPECT_EQ(console(d, "PRAGMA freelist_count"), json::array({json::array({"0"})}));
  console(d, "ROLLBACK");
  EXPECT_EQ(console(d, "SELECT count(*) FROM \"" + again + "\""),
            json::array({json::array({"5000"})}));
  // After all of this, finish must return 0.
  EXPECT_EQ(d.finish(), 0);
}

}  // namespace
