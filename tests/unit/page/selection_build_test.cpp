// A selection's build in its two steps, as the worker runs them apart: the pass gives up when
// its stop check says so, the ordering apart from the lock gives the selection that the build
// in one go gives, and a cached sheet is found again by its generation only while the table is
// unchanged, so that a selection built for an older state is never kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/page/page_cache.h"
#include "invoke/page/selection_build.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"

namespace {

using gridlark::SelectArgs;
using gridlark::TieOrder;

class SelectionBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    auto locked = manager.conn->lock();
    sqlite3* db = locked.db();
    ASSERT_TRUE(gridlark::create_sheet_table(locked, kTable));
    for (std::uint32_t n = 1; n <= 2; ++n)
      ASSERT_TRUE(gridlark::add_field_columns(locked, kTable, n));
    // Many distinct texts (ordered by their bytes), a few (ranked), numbers, deleted rows.
    ASSERT_TRUE(gridlark::execute_one(
        db, std::string("INSERT INTO \"") + kTable +
                "\" (ordinal, deleted_at, col_1, col_2, col_2_real) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "SELECT i, CASE WHEN i % 13 = 0 THEN 1 END, printf('%06d', i * 7919 % 20011), "
                "'k' || (i % 9), i * 37 % 1001 FROM n"));
    ASSERT_TRUE(gridlark::create_field_indexes(locked, kTable, 2));
  }

  static SelectArgs sort(const char* column, const char* direction) {
    SelectArgs args;
    args.table = kTable;
    args.order[column] = direction;
    return args;
  }

  static constexpr const char* kTable = "Tbuild001";
  gridlark::DbManager manager;
};

TEST_F(SelectionBuild, PassGivesUpWhenItsStopCheckSaysSo) {
  auto locked = manager.conn->lock();
  gridlark::SheetCache scratch;
  auto sheet = gridlark::cached_sheet(locked, kTable, scratch);
  ASSERT_TRUE(sheet);
  SelectArgs filtered;
  filtered.table = kTable;
  filtered.filters.push_back({"col_2", "=", "'k3'"});
  for (const SelectArgs& args : {sort("col_1", "asc"), sort("col_2_real", "desc"), filtered}) {
    const std::vector<std::string> values(args.filters.empty() ? 0 : 1, "k3");
    int asked = 0;
    bool stopped = false;
    auto given_up = gridlark::scan_selection(
        locked, args, values, (*sheet)->positions, TieOrder::ascending_id,
        [&] { return ++asked == 2; }, &stopped);
    ASSERT_TRUE(given_up);
    EXPECT_FALSE(*given_up);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, 2);

    // Never stopped, the pass is asked every thousand rows or so (the filter lets about 2700
    // through) and ends.
    asked = 0;
    auto scanned = gridlark::scan_selection(
        locked, args, values, (*sheet)->positions, TieOrder::ascending_id,
        [&] { return ++asked < 0; }, &stopped);
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(*scanned);
    EXPECT_FALSE(stopped);
    EXPECT_GE(asked, 2);
    const gridlark::RowSelection apart = gridlark::order_selection(std::move(**scanned));
    auto whole = gridlark::build_selection(locked, args, values, (*sheet)->positions,
                                           TieOrder::ascending_id);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(*whole);
    EXPECT_EQ(apart.key, (*whole)->key);
    EXPECT_EQ(apart.size(), (*whole)->size());
    EXPECT_EQ(apart.slice(0, apart.size(), (*sheet)->positions),
              (*whole)->slice(0, (*whole)->size(), (*sheet)->positions));
    EXPECT_GT(apart.size(), 1000U);
  }
}

TEST_F(SelectionBuild, ACachedSheetIsFoundByItsGenerationWhileUnchanged) {
  auto locked = manager.conn->lock();
  gridlark::SheetCache scratch;
  auto sheet = gridlark::cached_sheet(locked, kTable, scratch);
  ASSERT_TRUE(sheet);
  const std::uint64_t generation = (*sheet)->generation;
  EXPECT_NE(generation, 0U);
  auto same = gridlark::unchanged_sheet(locked, kTable, generation);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, *sheet);
  auto other = gridlark::unchanged_sheet(locked, kTable, generation + 1);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, nullptr);

  // A change to the table: the cache of the older state is gone, and a new one has another
  // generation.
  ASSERT_TRUE(gridlark::execute_one(
      locked.db(), std::string("UPDATE \"") + kTable + "\" SET col_1 = 'z' WHERE id = 5"));
  auto changed = gridlark::unchanged_sheet(locked, kTable, generation);
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, nullptr);
  auto rebuilt = gridlark::cached_sheet(locked, kTable, scratch);
  ASSERT_TRUE(rebuilt);
  EXPECT_NE((*rebuilt)->generation, generation);

  // Within an open transaction nothing cached is found.
  const std::uint64_t now = (*rebuilt)->generation;
  ASSERT_TRUE(gridlark::execute_one(locked.db(), "BEGIN"));
  auto in_transaction = gridlark::unchanged_sheet(locked, kTable, now);
  ASSERT_TRUE(in_transaction);
  EXPECT_EQ(*in_transaction, nullptr);
  ASSERT_TRUE(gridlark::execute_one(locked.db(), "ROLLBACK"));
  auto after = gridlark::unchanged_sheet(locked, kTable, now);
  ASSERT_TRUE(after);
  EXPECT_NE(*after, nullptr);
}

}  // namespace
