// The kept-positions way of answering a page gives exactly the plain way's answer: random
// sheets with deleted rows, fractional and tied ordinals, NULL cells, random sorts, filters and
// bounds, checked again after edits, console statements (a rolled-back transaction among
// them), renames and storage switches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/select_page.h"
#include "invoke/sheet_layout.h"
#include "invoke/statement_rules.h"

namespace {

using gridlark::SelectArgs;
using gridlark::SelectPath;
using gridlark::Status;

// Fixture for checking that the kept-positions way and the plain way of answering a page agree. It
// owns a database, a seeded generator that every random choice draws from, and counters of which
// kept path served each request.
class PageEquivalence : public ::testing::Test {
 protected:
  // Builds a sheet table with three field columns and fills it with one multi-row INSERT. Indexes
  // are created only after the rows are in. About one row in six is marked deleted.
  void fill(const std::string& table, int rows) {
    auto locked = manager.conn->lock();
    sqlite3* db = locked.db();
    ASSERT_TRUE(gridlark::create_sheet_table(db, table));
    for (std::uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(gridlark::add_field_columns(db, table, n));
    // The column list must stay in step with the order in which each VALUES tuple is appended
    // below.
    std::string sql = "INSERT INTO \"" + table +
                      "\" (ordinal, deleted_at, col_1, col_2, col_2_real, col_3) VALUES ";
    for (int i = 0; i < rows; ++i) {
      if (i > 0) sql += ", ";
      sql += "(" + ordinal() + ", " + (pick(6) == 0 ? "1700000000" : "NULL") + ", " + text() + ", ";
      // pick(40) - 10 gives -10 to 29. For example, 3 becomes '-7' in col_2 (text) and -7 in
      // col_2_real. One row in five leaves both columns NULL instead.
      const int number = pick(40) - 10;
      sql += pick(5) == 0 ? "NULL, NULL"
                          : "'" + std::to_string(number) + "', " + std::to_string(number);
      sql += ", " + text() + ")";
    }
    ASSERT_TRUE(gridlark::execute_one(db, sql));
    ASSERT_TRUE(gridlark::create_field_indexes(db, table, 3));
  }

  // Uniform in 0 to n-1, so n must be at least 1. Because every draw comes from the one generator,
  // changing the order or number of calls changes every later sheet and request.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  // Few distinct values so that ties are common; some fractional, one NULL now and then.
  std::string ordinal() {
    // One in ten NULL, three in ten a half value such as "7.5", the rest whole numbers 0 to 29.
    // With 150 rows and about 50 possible values, ties are certain.
    const int kind = pick(10);
    if (kind == 0) return "NULL";
    if (kind < 4) return std::to_string(pick(20)) + ".5";
    return std::to_string(pick(30));
  }
  std::string text() {
    // Includes NULL, the empty string and a quote written doubled, so sorting and filtering meet
    // all three.
    const char* texts[] = {"NULL", "''", "'a'", "'b'", "'ab'", "'it''s'", "'z'"};
    return texts[pick(7)];
  }

  SelectArgs request(const std::string& table) {
    SelectArgs args;
    args.table = table;
    const char* columns[] = {"col_1", "col_2", "col_3"};
    for (const char* column : columns) {
      if (pick(3) > 0) args.columns.emplace_back(column);
    }
    // Limit is 0 one time in four, else 0 to 11. Offset is usually below 40 but one time in four
    // up to 199, which can run past the end of a 40- or 150-row sheet.
    args.limit = static_cast<std::uint64_t>(pick(4) == 0 ? 0 : pick(12));
    args.offset = static_cast<std::uint64_t>(pick(4) == 0 ? pick(200) : pick(40));
    const char* sorts[] = {"col_1", "col_2_real", "col_3", "col_1_date", "ordinal"};
    if (pick(2) == 0) args.order[sorts[pick(5)]] = pick(2) == 0 ? "asc" : "desc";
    // One request in three is filtered; of those, one in three gets a second filter, which may
    // repeat the first.
    if (pick(3) == 0) {
      const gridlark::Filter filters[] = {{"col_2_real", ">", "'5'"},
                                          {"col_1", "=", "'a'"},
                                          {"col_3", "LIKE", "'%b%'"},
                                          {"col_1", "<>", "'it''s'"},
                                          {"col_2_real", "<", "'0'"}};
      args.filters.push_back(filters[pick(5)]);
      if (pick(3) == 0) args.filters.push_back(filters[pick(5)]);
    }
    return args;
  }

  // Compares both ways on `count` random requests; answers how many the kept way served.
  int compare(const std::string& table, int count) {
    int kept = 0;
    // Each request takes the lock afresh, so it is held only while both ways answer that one
    // request.
    for (int i = 0; i < count; ++i) {
      const SelectArgs args = request(table);
      auto locked = manager.conn->lock();
      gridlark::TablePage fast;
      gridlark::TablePage plain;
      // A request counts as kept only if select_page writes a path other than plain here.
      SelectPath path = SelectPath::plain;
      const Status a = gridlark::select_page(locked.db(), args, fast, &path);
      const Status b = gridlark::select_page_plain(locked.db(), args, plain);
      EXPECT_EQ(a.is_ok(), b.is_ok());
      // A request that fails is not counted, so a caller expecting the full count also requires
      // that every request succeeded.
      if (!a || !b) {
        if (!a && !b) {
          EXPECT_EQ(a.message(), b.message());
        }
        continue;
      }
      if (path != SelectPath::plain) ++kept;
      if (path == SelectPath::kept_sorted_ids) ++two_steps;
      if (path == SelectPath::kept_index_walk) ++index_walks;
      // The extra output names the request's shape so a mismatch can be traced.
      EXPECT_EQ(gridlark::respond_select_page(fast), gridlark::respond_select_page(plain))
          << "offset " << args.offset << " limit " << args.limit << " sorted " << args.order.size()
          << " filters " << args.filters.size();
    }
    return kept;
  }

  gridlark::DbManager manager;
  int two_steps = 0;    // pages read as ids first, then rows by id
  int index_walks = 0;  // sorted pages read by walking the sort column's index
  // A fixed seed makes the sheets and requests the same on every run.
  std::mt19937 random{20261216};
};

TEST_F(PageEquivalence, RandomSheetsBeforeAndAfterChanges) {
  fill("Tequiv001", 150);
  fill("Tequiv002", 40);
  EXPECT_EQ(compare("Tequiv001", 300), 300);
  EXPECT_EQ(compare("Tequiv002", 100), 100);
  // These floors make sure both kept paths, not just one, were exercised.
  EXPECT_GT(two_steps, 20);
  EXPECT_GT(index_walks, 40);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::string q = "\"Tequiv001\"";
  const auto update = [&](std::vector<std::string> list) {
    (void)gridlark::invoke_update(manager, "Tequiv001", list);
  };
  const auto console = [&](const std::string& sql) {
    (void)gridlark::invoke_query_console(manager, sql);
  };
  const Change changes[] = {
      {"edit list deletes and inserts",
       [&] {
         update({"UPDATE " + q + " SET deleted_at = 1 WHERE id % 7 = 3",
                 "INSERT INTO " + q + " (ordinal, col_1) VALUES (4.25, 'new'), (4.25, 'twin')"});
       }},
      {"failing edit list rolled back",
       [&] {
         // The second statement names a column the table lacks, so the list fails and its first
         // statement must not show in later pages.
         update({"UPDATE " + q + " SET deleted_at = NULL", "UPDATE " + q + " SET absent = 1"});
       }},
      {"console reorders",
       [&] { console("UPDATE " + q + " SET ordinal = 30 - ordinal WHERE id % 3 = 0"); }},
      {"console transaction rolled back",
       [&] {
         console("BEGIN");
         console("UPDATE " + q + " SET deleted_at = NULL");
         // Compared while the console's transaction is still open, before the rollback.
         EXPECT_EQ(compare("Tequiv001", 20), 20);  // pages inside the open transaction
         console("ROLLBACK");
       }},
      {"rename away and back",
       [&] {
         (void)gridlark::invoke_table_name_change(manager, "Tequiv001", "Tequiv003");
         (void)gridlark::invoke_table_name_change(manager, "Tequiv002", "Tequiv001");
         // After the swap this name holds the 40-row sheet, so positions kept under it must not be
         // reused.
         EXPECT_EQ(compare("Tequiv001", 50), 50);
         (void)gridlark::invoke_table_name_change(manager, "Tequiv001", "Tequiv002");
         (void)gridlark::invoke_table_name_change(manager, "Tequiv003", "Tequiv001");
       }},
      {"storage switch", [&] { (void)gridlark::invoke_to_memory_base(manager); }},
      {"rows written without the core's commands",
       [&] {
         auto locked = manager.conn->lock();
         ASSERT_TRUE(gridlark::execute_one(locked.db(), "DELETE FROM " + q + " WHERE id < 20"));
       }},
  };
  // Five comparisons before each change leave positions kept for the older state; the comparisons
  // after then show they are not reused wrongly.
  for (const auto& change : changes) {
    (void)compare("Tequiv001", 5);  // keep positions from before the change
    change.apply();
    EXPECT_EQ(compare("Tequiv001", 200), 200) << change.what;
    EXPECT_EQ(compare("Tequiv002", 30), 30) << change.what;
  }
}

TEST_F(PageEquivalence, ErrorsReadTheSame) {
  fill("Terr00001", 20);
  auto locked = manager.conn->lock();
  // One row's col_3 becomes the integer 5 among text cells; case 2 selects col_3.
  ASSERT_TRUE(
      gridlark::execute_one(locked.db(), "UPDATE \"Terr00001\" SET col_3 = 5 WHERE id = 7"));
  SelectArgs cases[4];
  cases[0].table = "Tmissing1";
  cases[1].table = "Terr00001";
  cases[1].columns = {"col_8"};
  cases[2].table = "Terr00001";
  cases[2].columns = {"col_1", "col_3"};
  cases[3].table = "Terr00001";
  // The largest 64-bit value, so any arithmetic the fast way does with offset plus limit meets its
  // ceiling.
  cases[3].limit = 18446744073709551615ull;
  for (const auto& args : cases) {
    gridlark::TablePage fast;
    gridlark::TablePage plain;
    const Status a = gridlark::select_page(locked.db(), args, fast);
    const Status b = gridlark::select_page_plain(locked.db(), args, plain);
    // If one way fails and the other does not, the messages cannot be compared, so the test stops
    // here.
    ASSERT_EQ(a.is_ok(), b.is_ok()) << args.table;
    if (!a) {
      EXPECT_EQ(a.message(), b.message());
    } else {
      EXPECT_EQ(gridlark::respond_select_page(fast), gridlark::respond_select_page(plain));
    }
  }
}

}  // namespace
