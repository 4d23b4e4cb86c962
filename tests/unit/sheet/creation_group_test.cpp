// The creation group of a sheet table is one unit: a statement of it that fails takes the
// statements before it back, so no table stays without its base indexes; inside a transaction
// that the console left open only the group is taken back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/sheet/layout.h"
#include "support/sheet_queries.h"

namespace {

using namespace gridlark;
using gridlark::test::scalar;

void run(DbManager& db, const char* sql) {
  auto locked = db.conn->lock();
  ASSERT_EQ(sqlite3_exec(locked.db(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

bool outside_transactions(DbManager& db) {
  auto locked = db.conn->lock();
  return sqlite3_get_autocommit(locked.db()) != 0;
}

TEST(CreationGroup, AFailurePartWayLeavesNoTable) {
  DbManager db;
  // The name of the group's second index is taken, so its third statement fails.
  run(db, "CREATE TABLE other(v); CREATE INDEX Tgroup001_ordinal_index ON other(v)");
  Status created = Status::ok();
  {
    auto locked = db.conn->lock();
    created = create_sheet_table(locked, "Tgroup001");
  }
  ASSERT_FALSE(created);
  EXPECT_NE(created.message().find("already exists"), std::string::npos) << created.message();
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE tbl_name = 'Tgroup001'"), "0");
  EXPECT_TRUE(outside_transactions(db));
}

TEST(CreationGroup, InsideAnOpenTransactionOnlyTheGroupIsTakenBack) {
  DbManager db;
  run(db, "CREATE TABLE other(v); BEGIN; INSERT INTO other VALUES (1)");
  const std::vector<std::string> group = {"CREATE TABLE made(v)", "INSERT INTO made VALUES (2)",
                                          "INSERT INTO missing VALUES (3)"};
  Status done = Status::ok();
  {
    auto locked = db.conn->lock();
    done = execute_as_one(locked.db(), group);
  }
  ASSERT_FALSE(done);
  EXPECT_NE(done.message().find("no such table: missing"), std::string::npos) << done.message();
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name = 'made'"), "0");
  EXPECT_FALSE(outside_transactions(db));
  run(db, "COMMIT");
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM other"), "1");
}

}  // namespace
