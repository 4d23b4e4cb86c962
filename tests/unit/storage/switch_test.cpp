// The storage switch as a unit: the old connection really closes (its cached statements are
// finalized first, so it does not linger holding its file), and the one mutex keeps guarding
// the new connection.
#include "invoke/storage/switch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db_manager/db_manager.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "support/driver_process.h"

namespace {

// Whether another connection can write the file right now.
int write_rc(const std::string& file) {
  sqlite3* other = nullptr;
  if (sqlite3_open(file.c_str(), &other) != SQLITE_OK) return -1;
  const int rc =
      sqlite3_exec(other, "CREATE TABLE IF NOT EXISTS probe (x); INSERT INTO probe VALUES (1)",
                   nullptr, nullptr, nullptr);
  sqlite3_close(other);
  return rc;
}

TEST(StorageSwitchUnit, OldFileConnectionClosesWithCachedStatements) {
  gridlark::test::TempDir dir;
  const std::string file = dir.path() + "/held.sqlite";
  gridlark::DbManager manager;
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::switch_storage(locked, file));
    // A table creation on the file connection takes its exclusive lock; a cached statement
    // (as the import inserter leaves one) would keep a connection from closing if it were not
    // finalized before the close.
    ASSERT_TRUE(gridlark::create_sheet_table(locked, "Tfile0001"));
    ASSERT_TRUE(
        gridlark::execute_one(locked.db(), "INSERT INTO \"Tfile0001\" (ordinal) VALUES (1)"));
    ASSERT_NE(locked.cache().acquire(locked.db(), "SELECT COUNT(*) FROM \"Tfile0001\""), nullptr);
    EXPECT_EQ(locked.cache().size(), 1u);
  }
  EXPECT_EQ(write_rc(file), SQLITE_BUSY);  // the working connection holds the file
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::switch_storage(locked, ":memory:"));
    EXPECT_EQ(locked.cache().size(), 0u);  // the new connection starts with an empty cache
    long long rows = 0;
    ASSERT_TRUE(gridlark::read_rows(locked.db(), "SELECT COUNT(*) FROM \"Tfile0001\"",
                                    [&](sqlite3_stmt* s) {
                                      rows = sqlite3_column_int64(s, 0);
                                      return gridlark::Status::ok();
                                    }));
    EXPECT_EQ(rows, 1);
  }
  // The old connection is gone, and its lock with it.
  EXPECT_EQ(write_rc(file), SQLITE_OK);
}

TEST(StorageSwitchUnit, FailedSwitchKeepsTheSameConnection) {
  gridlark::DbManager manager;
  auto locked = manager.conn->lock();
  sqlite3* before = locked.db();
  ASSERT_TRUE(gridlark::execute_one(before, "CREATE TABLE kept (x)"));
  EXPECT_FALSE(gridlark::switch_storage(locked, "/nonexistent-folder/x.sqlite"));
  EXPECT_EQ(locked.db(), before);
  EXPECT_TRUE(gridlark::execute_one(locked.db(), "INSERT INTO kept VALUES (1)"));
}

}  // namespace
