// The sheet table format: exact statement texts, the column order of each writer, the base
// and typed indexes with their names, the settings block and the 665-field limit.
#include "invoke/sheet/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/sql/statement_rules.h"

namespace {

using gridlark::NameForm;
using gridlark::Status;

// Runs the text through read_rows and keeps column 0 of each row as text, in the order SQLite
// returns them. A failed read adds a nonfatal failure and returns the rows gathered before it, so
// callers compare against a shorter list rather than crash.
std::vector<std::string> strings(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  const Status read = gridlark::read_rows(db, sql, [&](sqlite3_stmt* s) {
    const auto* text = sqlite3_column_text(s, 0);
    // sqlite3_column_text gives null for an SQL NULL; the "<null>" marker keeps the row in the
    // list and tells it apart from an empty string.
    out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
    return Status::ok();
  });
  // EXPECT, not ASSERT, because ASSERT cannot return from a function with a result; the message is
  // read only when the read failed.
  EXPECT_TRUE(read) << sql << ": " << (read ? "" : read.message());
  return out;
}

std::vector<std::string> columns(sqlite3* db, const std::string& table) {
  return strings(db, "SELECT name FROM pragma_table_info('" + table + "')");
}

// Sorted by name, so the result does not depend on the order the indexes were created in; rowid
// order is checked separately where that order matters.
std::vector<std::string> indexes(sqlite3* db, const std::string& table) {
  return strings(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                         table + "' ORDER BY name");
}

// Base statements always quote the table and end with ";", while the typed column and index
// builders follow NameForm. Typed index statements use IF NOT EXISTS and no ";", and their index
// name stays bare in both forms.
TEST(SheetLayout, StatementTexts) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {gridlark::create_table_sql("Tab"),
       "CREATE TABLE \"Tab\" (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
       "INTEGER DEFAULT NULL);"},
      {gridlark::id_index_sql("Tab"), "CREATE INDEX \"Tab_index\" ON \"Tab\" (id);"},
      {gridlark::ordinal_index_sql("Tab"),
       "CREATE INDEX \"Tab_ordinal_index\" ON \"Tab\" (ordinal);"},
      {gridlark::deleted_at_index_sql("Tab"),
       "CREATE INDEX \"Tab_deleted_at_index\" ON \"Tab\" (deleted_at);"},
      {gridlark::add_text_column_sql("Tab", 4), "ALTER TABLE \"Tab\" ADD COLUMN \"col_4\" TEXT;"},
      {gridlark::add_real_column_sql("Tab", 4, NameForm::quoted),
       "ALTER TABLE \"Tab\" ADD COLUMN \"col_4_real\" REAL;"},
      {gridlark::add_real_column_sql("Tab", 10, NameForm::bare),
       "ALTER TABLE Tab ADD COLUMN col_10_real REAL;"},
      {gridlark::add_date_column_sql("Tab", 4, NameForm::quoted),
       "ALTER TABLE \"Tab\" ADD COLUMN \"col_4_date\" INTEGER;"},
      {gridlark::add_date_column_sql("Tab", 4, NameForm::bare),
       "ALTER TABLE Tab ADD COLUMN col_4_date INTEGER;"},
      {gridlark::real_index_sql("Tab", 2, NameForm::quoted),
       "CREATE INDEX IF NOT EXISTS index_Tab_col_2_real ON \"Tab\"(\"col_2_real\")"},
      {gridlark::date_index_sql("Tab", 2, NameForm::quoted),
       "CREATE INDEX IF NOT EXISTS index_Tab_col_2_date ON \"Tab\"(\"col_2_date\")"},
      {gridlark::real_index_sql("Tab", 2, NameForm::bare),
       "CREATE INDEX IF NOT EXISTS index_Tab_col_2_real ON Tab(col_2_real)"},
      {gridlark::date_index_sql("Tab", 2, NameForm::bare),
       "CREATE INDEX IF NOT EXISTS index_Tab_col_2_date ON Tab(col_2_date)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
  // Pins only the settings block's length, so any edit to its text shows up here.
  EXPECT_EQ(gridlark::kTableSettingsBlock.size(), 144u);
}

class SheetTable : public ::testing::Test {
 protected:
  gridlark::DbManager manager;
  gridlark::LockedConnection locked = manager.conn->lock();
  sqlite3* db = locked.db();
};

TEST_F(SheetTable, ZeroFieldsHasFixedColumnsAndBaseIndexes) {
  ASSERT_TRUE(gridlark::create_sheet_table(locked, "Tzero0000"));
  // With 0 fields, only the three base indexes on id, ordinal and deleted_at are made.
  ASSERT_TRUE(gridlark::create_field_indexes(locked, "Tzero0000", 0));
  EXPECT_EQ(columns(db, "Tzero0000"), (std::vector<std::string>{"id", "ordinal", "deleted_at"}));
  // Name order puts "_deleted_at_index" before "_index" before "_ordinal_index", since 'd' < 'i' <
  // 'o'.
  EXPECT_EQ(indexes(db, "Tzero0000"),
            (std::vector<std::string>{"Tzero0000_deleted_at_index", "Tzero0000_index",
                                      "Tzero0000_ordinal_index"}));
  // A second creation of the same name fails with SQLite's text and leaves the first intact.
  const Status again = gridlark::create_sheet_table(locked, "Tzero0000");
  ASSERT_FALSE(again);
  // rfind at position 0 is a prefix test: the message must start with SQLite's text but may carry
  // more after it.
  EXPECT_EQ(again.message().rfind("table \"Tzero0000\" already exists", 0), 0u) << again.message();
}

TEST_F(SheetTable, NewSheetOrderIsFieldByField) {
  ASSERT_TRUE(gridlark::create_sheet_table(locked, "Tnew00000"));
  // Field n appends col_n, col_n_real and col_n_date, in that order; fields are numbered from 1.
  for (std::uint32_t n = 1; n <= 3; ++n)
    ASSERT_TRUE(gridlark::add_field_columns(locked, "Tnew00000", n));
  ASSERT_TRUE(gridlark::create_field_indexes(locked, "Tnew00000", 3));
  EXPECT_EQ(columns(db, "Tnew00000"),
            (std::vector<std::string>{"id", "ordinal", "deleted_at", "col_1", "col_1_real",
                                      "col_1_date", "col_2", "col_2_real", "col_2_date", "col_3",
                                      "col_3_real", "col_3_date"}));
  // 3 base indexes plus 2 typed ones for each of the 3 fields.
  EXPECT_EQ(indexes(db, "Tnew00000").size(), 3u + 6u);
  // The rowid order of sqlite_master is creation order, so this shows the real and date index of
  // each field made together, field by field.
  EXPECT_EQ(strings(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                    "'index_%' ORDER BY rowid"),
            (std::vector<std::string>{"index_Tnew00000_col_1_real", "index_Tnew00000_col_1_date",
                                      "index_Tnew00000_col_2_real", "index_Tnew00000_col_2_date",
                                      "index_Tnew00000_col_3_real", "index_Tnew00000_col_3_date"}));
}

// The import writer makes every real index first and then every date index, unlike the per-field
// order above.
TEST_F(SheetTable, ImportIndexesAreNumbersThenDates) {
  ASSERT_TRUE(gridlark::create_sheet_table(locked, "Timp00000"));
  for (std::uint32_t n = 1; n <= 2; ++n)
    ASSERT_TRUE(gridlark::add_field_columns(locked, "Timp00000", n));
  ASSERT_TRUE(gridlark::create_import_indexes(locked, "Timp00000", 2));
  EXPECT_EQ(strings(db,
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                    "'index_%' ORDER BY rowid"),
            (std::vector<std::string>{"index_Timp00000_col_1_real", "index_Timp00000_col_2_real",
                                      "index_Timp00000_col_1_date", "index_Timp00000_col_2_date"}));
}

// An in-memory database reports journal_mode "memory" whatever was requested. A negative
// cache_size is a size in KiB rather than pages.
TEST_F(SheetTable, SettingsBlockRunsRepeatedlyOnMemoryDatabase) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(gridlark::run_table_settings(locked));
  EXPECT_EQ(strings(db, "PRAGMA journal_mode"), (std::vector<std::string>{"memory"}));
  EXPECT_EQ(strings(db, "PRAGMA cache_size"), (std::vector<std::string>{"-64000"}));
  EXPECT_EQ(strings(db, "PRAGMA locking_mode"), (std::vector<std::string>{"exclusive"}));
}

TEST_F(SheetTable, FieldLimitIs665) {
  ASSERT_TRUE(gridlark::create_sheet_table(locked, "Twide0000"));
  // 3 fixed columns plus 3 per field: 3 + 3 × 665 = 1998, just under the 2000-column limit.
  for (std::uint32_t n = 1; n <= gridlark::kMaxSheetFields; ++n) {
    ASSERT_TRUE(gridlark::add_field_columns(locked, "Twide0000", n)) << n;
  }
  EXPECT_EQ(columns(db, "Twide0000").size(), 1998u);
  // The 666th field's text and number columns fit (1,999 and 2,000); its date column does not.
  const Status refused = gridlark::add_field_columns(locked, "Twide0000", 666);
  ASSERT_FALSE(refused);
  // SQLite widens a copy of the table's definition, whose name shows in its message.
  EXPECT_EQ(refused.message(), "too many columns on sqlite_altertab_Twide0000");
  // The two columns that fit stay after the refusal, so the table holds 2000 columns and
  // add_field_columns is not all-or-nothing.
  EXPECT_EQ(columns(db, "Twide0000").size(), 2000u);
}

}  // namespace
