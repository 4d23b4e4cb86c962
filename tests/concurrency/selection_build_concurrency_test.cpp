// The worker that builds a new sort's selection after its first page, while pages of that sort
// and of others, an edit and console statements come at once: every page reads as the plain
// way's, the worker's pass gives the lock up to them and is made again, its ordering runs
// apart from the lock, and once the commands stop the latest wish ends up built.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/page/select.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/worker/spawn.h"

namespace {

using gridlark::SelectArgs;
using gridlark::SelectPath;

constexpr const char* kTable = "Tworker01";

SelectArgs sorted(const char* column, const char* direction, std::uint64_t offset) {
  SelectArgs args;
  args.table = kTable;
  args.columns = {"col_1", "col_2"};
  args.limit = 50;
  args.offset = offset;
  args.order[column] = direction;
  return args;
}

// One page both ways under one hold of the lock; answers the way the cached one took.
SelectPath same_as_plain(gridlark::DbManager& manager, const SelectArgs& args) {
  auto locked = manager.conn->lock();
  gridlark::TablePage fast;
  gridlark::TablePage plain;
  SelectPath path = SelectPath::plain;
  EXPECT_TRUE(gridlark::select_page(locked, args, fast, &path));
  EXPECT_TRUE(gridlark::select_page_plain(locked, args, plain));
  EXPECT_EQ(gridlark::respond_select_page(fast), gridlark::respond_select_page(plain))
      << args.order.begin()->first << " at " << args.offset;
  return path;
}

TEST(SelectionBuildConcurrency, PagesEditsAndConsoleWhileTheSelectionIsBuilt) {
  gridlark::DbManager manager;
  {
    auto locked = manager.conn->lock();
    sqlite3* db = locked.db();
    ASSERT_TRUE(gridlark::create_sheet_table(locked, kTable));
    for (std::uint32_t n = 1; n <= 2; ++n)
      ASSERT_TRUE(gridlark::add_field_columns(locked, kTable, n));
    ASSERT_TRUE(gridlark::execute_one(
        db, std::string("INSERT INTO \"") + kTable +
                "\" (ordinal, deleted_at, col_1, col_2, col_2_real) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                "SELECT i, CASE WHEN i % 17 = 0 THEN 1 END, printf('%07d', i * 7919 % 60013), "
                "'k' || (i % 7), i * 37 % 5003 FROM n"));
    ASSERT_TRUE(gridlark::create_field_indexes(locked, kTable, 2));
  }
  const std::string q = std::string("\"") + kTable + "\"";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each first page through the command, which starts the worker; the others at once after.
    const auto first = gridlark::invoke_select(manager, sorted("col_1", "asc", 0));
    ASSERT_TRUE(first.ok) << first.body;
    same_as_plain(manager, sorted("col_1", "asc", 50));
    same_as_plain(manager, sorted("col_1", "asc", 100));
    ASSERT_TRUE(gridlark::invoke_select(manager, sorted("col_2", "desc", 0)).ok);
    same_as_plain(manager, sorted("col_2", "desc", 50));
    (void)gridlark::invoke_update(
        manager, kTable,
        {"UPDATE " + q + " SET col_1 = 'z' || id WHERE id % 101 = " + std::to_string(round)});
    same_as_plain(manager, sorted("col_1", "asc", 0));
    ASSERT_TRUE(gridlark::invoke_select(manager, sorted("col_2_real", "desc", 0)).ok);
    (void)gridlark::invoke_query_console(manager, "SELECT COUNT(*) FROM " + q);
    ASSERT_TRUE(gridlark::invoke_select(manager, sorted("col_1", "desc", 100)).ok);
    same_as_plain(manager, sorted("col_1", "desc", 150));
    gridlark::wait_for_workers();
    // The latest wish is built and kept: a deep page is a slice of it.
    EXPECT_EQ(same_as_plain(manager, sorted("col_1", "desc", 40000)), SelectPath::kept_selection);
  }
}

}  // namespace
