// The new sheet's rows statement: its exact text, the length computed without building it
// (which the refusal before any work relies on), and the refusals themselves.
#include "invoke/new_sheet.h"

#include <gtest/gtest.h>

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

TEST(NewSheetStatement, Refusals) {
  EXPECT_TRUE(gridlark::check_new_sheet("Tabcdefgh", 665, 100));
  EXPECT_TRUE(gridlark::check_new_sheet("Tabcdefgh", 50, 10000));
  EXPECT_FALSE(gridlark::check_new_sheet("Tabcdefgh", 666, 0));
  // Near 4.6 million rows of 50 fields the statement passes 1,000,000,000 bytes.
  EXPECT_TRUE(gridlark::check_new_sheet("Tabcdefgh", 50, 4'500'000));
  EXPECT_FALSE(gridlark::check_new_sheet("Tabcdefgh", 50, 4'700'000));
  // The limit assumed here is the one the SQLite build enforces.
  gridlark::DbManager manager;
  auto locked = manager.conn->lock();
  EXPECT_EQ(static_cast<std::uint64_t>(sqlite3_limit(locked.db(), SQLITE_LIMIT_SQL_LENGTH, -1)),
            gridlark::kSqlLengthLimit);
}

}  // namespace
