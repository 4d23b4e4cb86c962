// The new sheet's rows statements: their exact texts, the length computed without building the
// literal one, which of the two a sheet gets, and the refusals.
#include "invoke/sheet/new_sheet.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db_manager/db_manager.h"

namespace {

TEST(NewSheetStatement, ExactTexts) {
  EXPECT_EQ(gridlark::rows_statement("T1", 2, 3),
            "INSERT INTO \"T1\" (ordinal, \"col_1\", \"col_2\") VALUES (1.000000, '', ''), "
            "(2.000000, '', ''), (3.000000, '', '')");
  EXPECT_EQ(gridlark::rows_statement("T1", 0, 2),
            "INSERT INTO \"T1\" (ordinal) VALUES (1.000000), (2.000000)");
  EXPECT_EQ(gridlark::rows_statement("T1", 1, 1),
            "INSERT INTO \"T1\" (ordinal, \"col_1\") VALUES (1.000000, '')");
}

TEST(NewSheetStatement, LengthMatchesTheBuiltText) {
  struct Case {
    std::uint32_t fields;
    std::uint32_t rows;
  };
  // Row counts around each change in the number of digits.
  const Case cases[] = {{0, 0},   {0, 1},    {3, 9},      {3, 10},     {1, 99}, {7, 100},
                        {2, 999}, {2, 1000}, {50, 10000}, {12, 12345}, {665, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(gridlark::rows_statement_length("Tabcdefgh", c.fields, c.rows),
              gridlark::rows_statement("Tabcdefgh", c.fields, c.rows).size())
        << c.fields << " fields, " << c.rows << " rows";
  }
  // The largest request does not overflow the computation: about 4.3e9 rows of 665 fields.
  EXPECT_GT(gridlark::rows_statement_length("Tabcdefgh", 665, 4294967295u), 1.1e13);
}

// Every sheet the interface's dialog asks for keeps its literal statement; a larger one gets a
// statement of fixed size that generates the same rows.
TEST(NewSheetStatement, LargeSheetsGenerateTheirRows) {
  EXPECT_EQ(gridlark::generated_rows_statement("T1", 2, 5),
            "INSERT INTO \"T1\" (ordinal, \"col_1\", \"col_2\") WITH RECURSIVE n(j) AS (SELECT 1 "
            "UNION ALL SELECT j + 1 FROM n WHERE j < 5) SELECT j, '', '' FROM n");
  EXPECT_EQ(gridlark::generated_rows_statement("T1", 0, 2),
            "INSERT INTO \"T1\" (ordinal) WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j + "
            "1 FROM n WHERE j < 2) SELECT j FROM n");
  const std::string table = "Tabcdefgh";
  EXPECT_EQ(gridlark::rows_step_statement(table, 50, 10000),
            gridlark::rows_statement(table, 50, 10000));
  EXPECT_EQ(gridlark::rows_step_statement(table, 50, 20000),
            gridlark::generated_rows_statement(table, 50, 20000));
  EXPECT_EQ(gridlark::rows_step_statement(table, 1, 40'000'000),
            gridlark::generated_rows_statement(table, 1, 40'000'000));
}

// The rows step on a real table, in both forms: rows 1 to N exactly once, row j with id j and
// ordinal j, and a failing statement leaves no row.
TEST(NewSheetStatement, RowsStepIsWholeOrNothing) {
  gridlark::DbManager manager;
  auto locked = manager.conn->lock();
  sqlite3* db = locked.db();
  const auto count = [&](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const auto n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  };
  for (const std::uint32_t rows : {3u, 200'000u}) {
    const std::string t = "T" + std::to_string(rows);
    const std::string create =
        "CREATE TABLE " + t + " (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, col_1 TEXT)";
    ASSERT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(gridlark::insert_sheet_rows(locked, t, 1, rows).is_ok()) << rows;
    EXPECT_EQ(count("SELECT count(*) FROM " + t +
                    " WHERE ordinal = id AND typeof(ordinal) = 'real' AND col_1 = ''"),
              rows);
    EXPECT_EQ(count("SELECT max(id) FROM " + t), rows);

    // A unique index that the last row meets: none of the rows before it stays.
    const std::string unique = "CREATE TABLE U" + t +
                               " (id INTEGER PRIMARY KEY, ordinal REAL UNIQUE, col_1 TEXT); "
                               "INSERT INTO U" +
                               t + " (id, ordinal) VALUES (-1, " + std::to_string(rows) + ")";
    ASSERT_EQ(sqlite3_exec(db, unique.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto failed = gridlark::insert_sheet_rows(locked, "U" + t, 1, rows);
    EXPECT_FALSE(failed.is_ok());
    EXPECT_NE(failed.message().find("UNIQUE"), std::string::npos) << failed.message();
    EXPECT_EQ(count("SELECT count(*) FROM U" + t), 1);
    EXPECT_EQ(sqlite3_get_autocommit(db), 1);
  }
}

TEST(NewSheetStatement, Refusals) {
  EXPECT_TRUE(gridlark::check_new_sheet(665));
  EXPECT_TRUE(gridlark::check_new_sheet(0));
  EXPECT_FALSE(gridlark::check_new_sheet(666));

  // A sheet that cannot fit where the database keeps its pages is refused before any work.
  using gridlark::SheetRoom;
  const SheetRoom memory{true, 8'000'000'000};
  const SheetRoom disk{false, 1'000'000'000};
  EXPECT_TRUE(gridlark::check_new_sheet_room(50, 10000, memory));
  EXPECT_TRUE(gridlark::check_new_sheet_room(1, 40'000'000, memory));  // at least 2.2 GB
  EXPECT_EQ(gridlark::check_new_sheet_room(665, 4294967295u, memory).message(),
            "a sheet of 4294967295 rows and 665 fields needs at least 45870.3 GB, more than the "
            "8.0 GB of memory of this computer");
  EXPECT_EQ(gridlark::check_new_sheet_room(1, 40'000'000, disk).message(),
            "a sheet of 40000000 rows and 1 field needs at least 2.2 GB, more than the 1.0 GB "
            "free on the disk of the database file");
  EXPECT_EQ(gridlark::new_sheet_bytes_at_least(665, 4294967295u), 4294967295ull * (40 + 16 * 665));
}

// A nearly full disk: each size in the unit that shows its figure, with places enough that a
// need just past the room does not read as the same figure twice.
TEST(NewSheetStatement, RefusalSizesShowTheirFigures) {
  using gridlark::SheetRoom;
  struct Case {
    std::uint32_t fields;
    std::uint32_t rows;
    std::uint64_t free;
    const char* sizes;  // "needs at least <a>, more than the <b>"
  };
  const Case cases[] = {
      {1, 1000, 40'960, "56.0 KB, more than the 41.0 KB"},
      {1, 20, 999, "1.1 KB, more than the 999 bytes"},
      {1, 1, 1, "56 bytes, more than the 1 byte"},
      {10, 100'000, 2'500'000, "20.0 MB, more than the 2.5 MB"},
      {1, 17'858, 1'000'000, "1.00005 MB, more than the 1.00000 MB"},
      {1, 40'000'000, 0, "2.2 GB, more than the 0 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gridlark::check_new_sheet_room(c.fields, c.rows, SheetRoom{false, c.free}).message(),
              "a sheet of " + std::to_string(c.rows) + " rows and " + std::to_string(c.fields) +
                  (c.fields == 1 ? " field" : " fields") + " needs at least " + c.sizes +
                  " free on the disk of the database file");
  }
}

}  // namespace
