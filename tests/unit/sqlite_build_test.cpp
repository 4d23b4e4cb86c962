// The SQLite build carries exactly the features the program relies on: soundex and the JSON,
// full-text, R-Tree, dbstat and window functions are in; math functions and generate_series
// are out; the limits match what the sheet layout needs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db_manager/db_manager.h"

namespace {

using gridlark::DbManager;

int prepare_rc(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  sqlite3_finalize(stmt);
  return rc;
}

// Runs the text for real: a virtual table's module is looked up only when it is created.
int run_rc(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

TEST(SqliteBuild, VersionIs3504) { EXPECT_STREQ(sqlite3_libversion(), "3.50.4"); }

TEST(SqliteBuild, FeaturesPresentAndAbsent) {
  DbManager manager;
  auto locked = manager.conn->lock();
  sqlite3* db = locked.db();
  struct Case {
    const char* sql;
    bool compiles;
  };
  const Case cases[] = {
      {"SELECT soundex('Robert')", true},
      {"SELECT json_extract('{\"a\":1}', '$.a')", true},
      {"SELECT row_number() OVER (ORDER BY 1)", true},
      {"CREATE VIRTUAL TABLE f3 USING fts3(x)", true},
      {"CREATE VIRTUAL TABLE f4 USING fts4(x)", true},
      {"CREATE VIRTUAL TABLE f5 USING fts5(x)", true},
      {"CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)", true},
      {"SELECT * FROM dbstat", true},
      {"SELECT sqrt(4)", false},
      {"SELECT * FROM generate_series(1, 3)", false},
      {"CREATE VIRTUAL TABLE g USING geopoly()", false},
      {"SELECT geopoly_area(NULL)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_rc(db, c.sql) == SQLITE_OK, c.compiles) << c.sql;
  }
  EXPECT_EQ(sqlite3_compileoption_used("ENABLE_STAT4"), 1);
  EXPECT_EQ(sqlite3_compileoption_used("ENABLE_COLUMN_METADATA"), 1);
}

TEST(SqliteBuild, LimitsAndDefaults) {
  DbManager manager;
  auto locked = manager.conn->lock();
  sqlite3* db = locked.db();
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1), 2000);
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 32766);
  EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1), 10);
  // Foreign keys are enforced on new connections; double-quoted strings are literals.
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA foreign_keys", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  sqlite3_finalize(stmt);
  EXPECT_EQ(prepare_rc(db, "SELECT \"no such column\""), SQLITE_OK);
}

}  // namespace
