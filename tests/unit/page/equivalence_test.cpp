// The kept ways of answering a page (kept positions, kept selections of sorts and filters)
// give exactly the plain way's answer: random sheets with deleted rows, fractional and tied
// ordinals, NULL cells, sorts on text, number and date columns, filters and bounds, checked
// again after edits, console statements (a rolled-back transaction among them), renames,
// storage switches and another program writing the working file; and on sheets whose columns
// hold values of every type, or whose ids span the whole 64-bit range.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/commands.h"
#include "invoke/page/select.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "support/driver_process.h"

namespace {

using gridlark::SelectArgs;
using gridlark::SelectPath;
using gridlark::Status;

class PageEquivalence : public ::testing::Test {
 protected:
  void fill(const std::string& table, int rows) {
    auto locked = manager.conn->lock();
    sqlite3* db = locked.db();
    ASSERT_TRUE(gridlark::create_sheet_table(locked, table));
    for (std::uint32_t n = 1; n <= 3; ++n)
      ASSERT_TRUE(gridlark::add_field_columns(locked, table, n));
    std::string sql = "INSERT INTO \"" + table +
                      "\" (ordinal, deleted_at, col_1, col_2, col_2_real, col_3, col_1_date) "
                      "VALUES ";
    for (int i = 0; i < rows; ++i) {
      if (i > 0) sql += ", ";
      sql += "(" + ordinal() + ", " + (pick(6) == 0 ? "1700000000" : "NULL") + ", " + text() + ", ";
      const int number = pick(40) - 10;
      sql += pick(5) == 0 ? "NULL, NULL"
                          : "'" + std::to_string(number) + "', " + std::to_string(number);
      sql += ", " + text() + ", " +
             (pick(4) == 0 ? "NULL" : std::to_string(1600000000 + 86400 * pick(25))) + ")";
    }
    ASSERT_TRUE(gridlark::execute_one(db, sql));
    ASSERT_TRUE(gridlark::create_field_indexes(locked, table, 3));
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  // Few distinct values so that ties are common; some fractional, one NULL now and then.
  std::string ordinal() {
    const int kind = pick(10);
    if (kind == 0) return "NULL";
    if (kind < 4) return std::to_string(pick(20)) + ".5";
    return std::to_string(pick(30));
  }
  std::string text() {
    const char* texts[] = {"NULL", "''", "'a'", "'b'", "'ab'", "'it''s'", "'z'", "'東京'"};
    return texts[pick(8)];
  }

  // Text, number and date sorts, the fixed columns, and now and then two sort columns (whose
  // order the request leaves open, so both ways must take the map's).
  static constexpr const char* kSorts[] = {"col_1",      "col_3",   "col_2_real",
                                           "col_1_date", "ordinal", "id"};
  static std::vector<gridlark::Filter> filter_kinds() {
    return {{"col_2_real", ">", "'5'"},  {"col_1", "=", "'a'"},
            {"col_3", "LIKE", "'%b%'"},  {"col_1", "<>", "'it''s'"},
            {"col_2_real", "<", "'0'"},  {"col_1_date", ">", "'1601000000'"},
            {"col_3", "LIKE", "'%東%'"}, {"col_2", "=", "'3'"}};
  }

  SelectArgs request(const std::string& table) {
    SelectArgs args;
    args.table = table;
    const char* columns[] = {"col_1", "col_2", "col_3"};
    for (const char* column : columns) {
      if (pick(3) > 0) args.columns.emplace_back(column);
    }
    args.limit = static_cast<std::uint64_t>(pick(4) == 0 ? 0 : pick(12));
    args.offset = static_cast<std::uint64_t>(pick(4) == 0 ? pick(200) : pick(40));
    if (pick(2) == 0) args.order[kSorts[pick(6)]] = pick(2) == 0 ? "asc" : "desc";
    if (pick(12) == 0) args.order[kSorts[pick(6)]] = pick(2) == 0 ? "asc" : "desc";
    if (pick(3) == 0) {
      const auto filters = filter_kinds();
      args.filters.push_back(filters[static_cast<std::size_t>(pick(8))]);
      if (pick(3) == 0) args.filters.push_back(filters[static_cast<std::size_t>(pick(8))]);
    }
    return args;
  }

  // Compares both ways on one request; answers whether both succeeded.
  bool same_answer(const SelectArgs& args) {
    auto locked = manager.conn->lock();
    gridlark::TablePage fast;
    gridlark::TablePage plain;
    SelectPath path = SelectPath::plain;
    bool build_after = false;
    const Status a = gridlark::select_page(locked, args, fast, &path, &build_after);
    build_pending = build_pending || build_after;
    const Status b = gridlark::select_page_plain(locked, args, plain);
    EXPECT_EQ(a.is_ok(), b.is_ok()) << (a ? b.message() : a.message());
    if (!a || !b) {
      if (!a && !b) {
        EXPECT_EQ(a.message(), b.message());
      }
      return false;
    }
    ++paths[path];
    EXPECT_EQ(gridlark::respond_select_page(fast), gridlark::respond_select_page(plain))
        << "offset " << args.offset << " limit " << args.limit << " sorted " << args.order.size()
        << (args.order.empty()
                ? ""
                : " by " + args.order.begin()->first + " " + args.order.begin()->second)
        << " filters " << args.filters.size();
    return true;
  }

  // The worker that builds the selection a first page wished for runs now and then, as it
  // does between commands: at once, or after a few more pages.
  void maybe_build() {
    if (!build_pending || pick(3) == 0) return;
    build_pending = false;
    auto locked = manager.conn->lock();
    EXPECT_TRUE(gridlark::build_wanted_selection(locked));
  }

  // Compares both ways on `count` random requests; answers how many the kept ways served.
  int compare(const std::string& table, int count) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const std::map<SelectPath, int> before = paths;
      if (same_answer(request(table)) && paths[SelectPath::plain] == before.at(SelectPath::plain)) {
        ++kept;
      }
      maybe_build();
    }
    return kept;
  }

  // Pages through every sort kind in both directions and every filter, page after page, as
  // the grid does: the later pages come from what the first one kept.
  void page_through(const std::string& table) {
    std::vector<SelectArgs> requests;
    for (const char* sort : kSorts) {
      for (const char* direction : {"asc", "desc"}) {
        SelectArgs args;
        args.order[sort] = direction;
        requests.push_back(args);
      }
    }
    for (const auto& filter : filter_kinds()) {
      SelectArgs args;
      args.filters.push_back(filter);
      requests.push_back(args);
      args.order["col_3"] = "desc";
      requests.push_back(args);
    }
    for (auto& args : requests) {
      args.table = table;
      args.columns = {"col_1", "col_3"};
      args.limit = 9;
      for (std::uint64_t offset = 0; offset < 200; offset += 9) {
        args.offset = offset;
        same_answer(args);
        maybe_build();
      }
    }
  }

  int count(SelectPath path) { return paths[path]; }

  gridlark::DbManager manager;
  std::map<SelectPath, int> paths{{SelectPath::plain, 0}};
  bool build_pending = false;  // a first page wished for its selection
  std::mt19937 random{20261216};
};

TEST_F(PageEquivalence, RandomSheetsBeforeAndAfterChanges) {
  fill("Tequiv001", 150);
  fill("Tequiv002", 40);
  EXPECT_EQ(compare("Tequiv001", 300), 300);
  EXPECT_EQ(compare("Tequiv002", 100), 100);
  page_through("Tequiv001");
  EXPECT_GT(count(SelectPath::kept_selection), 400);
  EXPECT_GT(count(SelectPath::kept_sorted_ids), 3);  // two sort columns
  // First pages of new sorts, before the worker has built their selections.
  EXPECT_GT(count(SelectPath::first_page_index), 20);
  EXPECT_GT(count(SelectPath::first_page_top), 10);
  EXPECT_GT(count(SelectPath::first_page_statement), 5);

  gridlark::test::TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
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
  // Another program on the working file: the file is held from the switch on, so its writes
  // fail on the lock and change nothing that the kept positions know of.
  const auto other_program = [&](const std::string& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_BUSY)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
  };
  const Change changes[] = {
      {"edit list deletes and inserts",
       [&] {
         update({"UPDATE " + q + " SET deleted_at = 1 WHERE id % 7 = 3",
                 "INSERT INTO " + q + " (ordinal, col_1) VALUES (4.25, 'new'), (4.25, 'twin')"});
       }},
      {"edit list changes cells",
       [&] {
         update({"UPDATE " + q + " SET col_1 = 'b', col_2_real = 7, col_1_date = NULL " +
                 "WHERE id % 5 = 1"});
       }},
      {"failing edit list rolled back",
       [&] {
         update({"UPDATE " + q + " SET deleted_at = NULL", "UPDATE " + q + " SET absent = 1"});
       }},
      // With statistics the plans walk the sort columns' indexes, forwards and backwards.
      {"console gathers statistics", [&] { console("ANALYZE"); }},
      {"console indexes a text column",
       [&] {
         console("CREATE INDEX text_index ON " + q + " (col_3)");
         console("ANALYZE");
       }},
      {"console reorders",
       [&] { console("UPDATE " + q + " SET ordinal = 30 - ordinal WHERE id % 3 = 0"); }},
      {"console transaction rolled back",
       [&] {
         console("BEGIN");
         console("UPDATE " + q + " SET deleted_at = NULL, col_3 = 'ab'");
         EXPECT_EQ(compare("Tequiv001", 20), 20);  // pages inside the open transaction
         console("ROLLBACK");
       }},
      {"rename away and back",
       [&] {
         (void)gridlark::invoke_table_name_change(manager, "Tequiv001", "Tequiv003");
         (void)gridlark::invoke_table_name_change(manager, "Tequiv002", "Tequiv001");
         EXPECT_EQ(compare("Tequiv001", 50), 50);
         (void)gridlark::invoke_table_name_change(manager, "Tequiv001", "Tequiv002");
         (void)gridlark::invoke_table_name_change(manager, "Tequiv003", "Tequiv001");
       }},
      {"switch to a file", [&] { ASSERT_TRUE(gridlark::invoke_to_file_base(manager, file).ok); }},
      {"another program tries to edit, delete and insert in the file",
       [&] {
         other_program("UPDATE " + q + " SET col_1 = 'z', col_2_real = -3 WHERE id % 4 = 0;" +
                       "UPDATE " + q + " SET deleted_at = 5 WHERE id % 9 = 2;" + "INSERT INTO " +
                       q + " (ordinal, col_1, col_1_date) VALUES (2.75, 'a', 1600000000)");
       }},
      {"another program tries to reorder the file",
       [&] { other_program("UPDATE " + q + " SET ordinal = ordinal + 7 WHERE id % 2 = 0"); }},
      {"storage switch", [&] { ASSERT_TRUE(gridlark::invoke_to_memory_base(manager).ok); }},
      {"rows written without the core's commands",
       [&] {
         auto locked = manager.conn->lock();
         ASSERT_TRUE(gridlark::execute_one(locked.db(), "DELETE FROM " + q + " WHERE id < 20"));
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    (void)compare("Tequiv001", 5);  // keep positions from before the change
    page_through("Tequiv001");      // and selections
    change.apply();
    EXPECT_EQ(compare("Tequiv001", 200), 200);
    EXPECT_EQ(compare("Tequiv002", 30), 30);
    page_through("Tequiv001");
  }
  EXPECT_EQ(count(SelectPath::plain), 0);
}

// The first pages of a new sort come before its selection: from the page statement where it
// walks the sort column's index, or from the best rows of one pass over a column without one;
// with ties, deleted rows and NULLs, both ways. Pages asked for while the selection is still
// to be built are first pages too (the next one after a pass a slice of the leading rows that
// the pass found); once built, a page is a slice of it. The build takes the
// latest wish, and a wish made before an edit is built for the sheet as it is then.
TEST_F(PageEquivalence, FirstPagesBeforeTheSelectionIsBuilt) {
  fill("Tfirst001", 300);
  fill("Tfirst002", 120);
  const auto page = [](const std::string& table, const char* column, const char* direction,
                       std::uint64_t offset) {
    SelectArgs args;
    args.table = table;
    args.columns = {"col_1", "col_3"};
    args.limit = 7;
    args.offset = offset;
    args.order[column] = direction;
    return args;
  };
  const auto build = [&] {
    auto locked = manager.conn->lock();
    EXPECT_TRUE(gridlark::build_wanted_selection(locked));
    build_pending = false;
  };
  struct Sort {
    const char* column;
    SelectPath way;
  };
  const Sort sorts[] = {
      {"col_2_real", SelectPath::first_page_index}, {"col_1_date", SelectPath::first_page_index},
      {"ordinal", SelectPath::first_page_index},    {"id", SelectPath::first_page_statement},
      {"col_1", SelectPath::first_page_top},        {"col_3", SelectPath::first_page_top}};
  for (const auto& sort : sorts) {
    for (const char* direction : {"asc", "desc"}) {
      SCOPED_TRACE(std::string(sort.column) + " " + direction);
      // A pass over the column keeps the leading rows of two more pages: the page right
      // after it is a slice of them, the ones further on take a pass of their own, and the
      // pass at 245 finds every live row (about 250), so the pages after it are slices too.
      for (std::uint64_t offset : {0u, 7u, 140u, 245u, 280u, 300u}) {
        const bool leading =
            sort.way == SelectPath::first_page_top && (offset == 7 || offset >= 280);
        const SelectPath way = leading ? SelectPath::first_page_leading : sort.way;
        const int before = count(way);
        same_answer(page("Tfirst001", sort.column, direction, offset));
        EXPECT_EQ(count(way), before + 1) << offset;
      }
      EXPECT_TRUE(build_pending);
      build();
      const int kept = count(SelectPath::kept_selection);
      same_answer(page("Tfirst001", sort.column, direction, 14));
      same_answer(page("Tfirst001", sort.column, direction, 0));
      EXPECT_EQ(count(SelectPath::kept_selection), kept + 2);
    }
  }

  // Two sorts wish in turn before the build: the later one is built, the earlier one's pages
  // stay first pages.
  same_answer(page("Tfirst002", "col_1", "desc", 0));
  same_answer(page("Tfirst002", "col_3", "asc", 0));
  build();
  int kept = count(SelectPath::kept_selection);
  int top = count(SelectPath::first_page_top);
  same_answer(page("Tfirst002", "col_3", "asc", 21));
  same_answer(page("Tfirst002", "col_1", "desc", 21));
  EXPECT_EQ(count(SelectPath::kept_selection), kept + 1);
  EXPECT_EQ(count(SelectPath::first_page_top), top + 1);

  // A wish made before an edit that deletes, inserts tied rows and changes cells, built after.
  same_answer(page("Tfirst002", "col_2_real", "desc", 0));
  (void)gridlark::invoke_update(
      manager, "Tfirst002",
      {"UPDATE \"Tfirst002\" SET deleted_at = 1 WHERE id % 4 = 1",
       "UPDATE \"Tfirst002\" SET col_2_real = 7, col_1 = 'b' WHERE id % 5 = 2",
       "INSERT INTO \"Tfirst002\" (ordinal, col_1, col_2_real) VALUES (3, 'b', 7), (3, 'b', 7)"});
  build();
  kept = count(SelectPath::kept_selection);
  for (std::uint64_t offset : {0u, 7u, 35u, 77u}) {
    same_answer(page("Tfirst002", "col_2_real", "desc", offset));
  }
  EXPECT_EQ(count(SelectPath::kept_selection), kept + 4);
  // The edit dropped the other selections: their pages are first pages again.
  top = count(SelectPath::first_page_top);
  same_answer(page("Tfirst002", "col_3", "asc", 21));
  EXPECT_EQ(count(SelectPath::first_page_top), top + 1);
  EXPECT_EQ(count(SelectPath::plain), 0);
}

// Cells of every type in every column (as the console can store them): texts in number
// columns, reals in date columns, blobs, integers past 2^53 beside reals, texts that differ
// after their 8th byte or by a NUL, negative zero.
TEST_F(PageEquivalence, ColumnsOfMixedTypes) {
  fill("Tmixed001", 120);
  const std::string q = "\"Tmixed001\"";
  const char* statements[] = {
      "UPDATE {} SET col_2_real = 'text' WHERE id % 11 = 0",
      "UPDATE {} SET col_2_real = x'00ff' WHERE id % 13 = 0",
      "UPDATE {} SET col_2_real = -0.0 WHERE id % 17 = 0",
      "UPDATE {} SET col_1_date = 2.5 WHERE id % 7 = 0",
      "UPDATE {} SET col_1_date = 9007199254740993 WHERE id % 19 = 0",
      "UPDATE {} SET col_1_date = 9007199254740992.0 WHERE id % 23 = 0",
      "UPDATE {} SET col_1_date = 'late' WHERE id % 29 = 0",
      "UPDATE {} SET col_1 = 'abcdefgh' || char(id % 3 + 97) WHERE id % 5 = 0",
      "UPDATE {} SET col_1 = 'abcdefgh' WHERE id % 31 = 0",
      "UPDATE {} SET col_1 = 'ab' || char(0) || 'c' WHERE id % 37 = 0",
      "UPDATE {} SET col_3 = x'61' WHERE id % 41 = 0",
      "UPDATE {} SET ordinal = 'text' WHERE id % 43 = 0",
  };
  {
    auto locked = manager.conn->lock();
    for (std::string sql : statements) {
      sql.replace(sql.find("{}"), 2, q);
      ASSERT_TRUE(gridlark::execute_one(locked.db(), sql)) << sql;
    }
  }
  // Requests naming col_3 fail on the blob cell, the same way both ways.
  EXPECT_GT(compare("Tmixed001", 300), 150);
  page_through("Tmixed001");
  EXPECT_EQ(count(SelectPath::plain), 0);
  EXPECT_GT(count(SelectPath::kept_selection), 100);
}

// Row ids at both ends of the 64-bit range, a deleted row at the top one: too sparse for the
// direct lookup of positions by id.
TEST_F(PageEquivalence, IdsAcrossTheWholeRange) {
  fill("Tsparse01", 30);
  const std::string q = "\"Tsparse01\"";
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::execute_one(
        locked.db(), "INSERT INTO " + q +
                         " (id, ordinal, col_1, col_2_real) VALUES (-1, 3, 'low', 1), "
                         "(-9223372036854775808, 4, 'lowest', 2), "
                         "(9223372036854775806, 5, 'high', 3), "
                         "(9223372036854775807, 6, 'top', 4)"));
  }
  EXPECT_EQ(compare("Tsparse01", 100), 100);
  page_through("Tsparse01");
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::execute_one(
        locked.db(), "UPDATE " + q + " SET deleted_at = 1 WHERE id = 9223372036854775807"));
  }
  EXPECT_EQ(compare("Tsparse01", 100), 100);
  page_through("Tsparse01");
  EXPECT_EQ(count(SelectPath::plain), 0);
}

// More distinct texts than the sort ranks by value, so that it compares their bytes: texts
// that share their first 8 bytes or more, ties, a blob and NULLs among them.
TEST_F(PageEquivalence, ManyDistinctTexts) {
  fill("Tmany0001", 10);
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::execute_one(
        locked.db(),
        "INSERT INTO \"Tmany0001\" (ordinal, deleted_at, col_1, col_3) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) "
        "SELECT i % 5000, CASE WHEN i % 97 = 0 THEN 1 END, "
        "CASE WHEN i % 50 = 0 THEN NULL WHEN i % 77 = 0 THEN x'6162' "
        "WHEN i % 25 = 0 THEN 'same prefix ' || (i % 400) ELSE printf('%06d', i * 7919 % 80021) "
        "END, 'x' FROM n"));
  }
  for (const char* direction : {"asc", "desc"}) {
    SelectArgs args;
    args.table = "Tmany0001";
    args.columns = {"col_3"};  // the blob in col_1 would fail the pages that show it
    args.limit = 500;
    args.order["col_1"] = direction;
    for (std::uint64_t offset : {0u, 500u, 23000u, 41000u, 78000u}) {
      args.offset = offset;
      same_answer(args);
    }
    args.filters.push_back({"col_1", "LIKE", "'%1%'"});
    args.offset = 9000;
    same_answer(args);
  }
  // The first pages come before the selection, the second of them from the leading rows
  // that the first one's pass found, the deep ones from the selection.
  EXPECT_EQ(count(SelectPath::first_page_top), 2);
  EXPECT_EQ(count(SelectPath::first_page_leading), 2);
  EXPECT_EQ(count(SelectPath::kept_selection), 8);
}

// A column without an index or a type (so that SQLite converts no value) holding more distinct
// values than the sort ranks, of every kind:
// integers past 2^53 beside reals that round alike, 3 beside 3.0, zero beside negative zero,
// texts that share their first 16 bytes or more and differ after them, by length or by a NUL,
// blobs, NULLs, and ties among them all; sorted both ways, alone and under a filter whose
// index hands the rows over out of id order; and that filter alone, in sheet order.
TEST_F(PageEquivalence, ManyDistinctValuesOfEveryKind) {
  fill("Tkinds001", 10);
  {
    auto locked = manager.conn->lock();
    ASSERT_TRUE(gridlark::execute_one(locked.db(), "ALTER TABLE \"Tkinds001\" ADD COLUMN loose"));
    ASSERT_TRUE(gridlark::execute_one(
        locked.db(),
        "INSERT INTO \"Tkinds001\" (ordinal, deleted_at, loose, col_2_real, col_3) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
        "SELECT i % 700, CASE WHEN i % 89 = 0 THEN 1 END, CASE i % 13 "
        "WHEN 0 THEN NULL "
        "WHEN 1 THEN 9007199254740992 + (i * 7) % 9 "
        "WHEN 2 THEN 9007199254740992.0 + ((i * 7) % 5) * 2 "
        "WHEN 3 THEN (i % 40) - 20 "
        "WHEN 4 THEN ((i % 40) - 20) * 1.0 "
        "WHEN 5 THEN CASE WHEN i % 2 = 0 THEN -0.0 ELSE 0.0 END "
        "WHEN 6 THEN (i * 31) % 977 + 0.25 "
        "WHEN 7 THEN 'the same sixteen' || printf('%d', (i * 7919) % 3001) "
        "WHEN 8 THEN substr('the same sixteen bytes', 1, 10 + i % 13) "
        "WHEN 9 THEN 'the same sixteen' || char(0) || (i % 11) "
        "WHEN 10 THEN printf('%07d', (i * 104729) % 20011) "
        "WHEN 11 THEN CAST(printf('%05d', i % 2000) AS BLOB) "
        "ELSE -9223372036854775807 + i % 3 END, "
        "(i * 37) % 101, 'x' FROM n"));
  }
  for (const char* direction : {"asc", "desc"}) {
    SelectArgs args;
    args.table = "Tkinds001";
    args.columns = {"col_3"};
    args.limit = 700;
    args.order["loose"] = direction;
    for (std::uint64_t offset : {0u, 2100u, 9000u, 15400u, 22000u, 29300u}) {
      args.offset = offset;
      same_answer(args);
    }
    args.filters.push_back({"col_2_real", ">", "'40'"});
    for (std::uint64_t offset : {0u, 5000u, 12000u}) {
      args.offset = offset;
      same_answer(args);
    }
  }
  // In sheet order, pages that begin inside a word of the kept marks and span many words.
  SelectArgs args;
  args.table = "Tkinds001";
  args.columns = {"col_3"};
  args.limit = 700;
  args.filters.push_back({"col_2_real", "<", "'60'"});
  for (std::uint64_t offset : {0u, 4321u, 17003u, 17999u}) {
    args.offset = offset;
    same_answer(args);
  }
  EXPECT_EQ(count(SelectPath::plain), 0);
  EXPECT_EQ(count(SelectPath::first_page_top), 6);
  EXPECT_EQ(count(SelectPath::kept_selection), 16);
}

TEST_F(PageEquivalence, ErrorsReadTheSame) {
  fill("Terr00001", 20);
  auto locked = manager.conn->lock();
  ASSERT_TRUE(
      gridlark::execute_one(locked.db(), "UPDATE \"Terr00001\" SET col_3 = 5 WHERE id = 7"));
  SelectArgs cases[7];
  cases[0].table = "Tmissing1";
  cases[1].table = "Terr00001";
  cases[1].columns = {"col_8"};
  cases[2].table = "Terr00001";
  cases[2].columns = {"col_1", "col_3"};
  cases[3].table = "Terr00001";
  cases[3].limit = 18446744073709551615ull;
  cases[4].table = "Terr00001";
  cases[4].limit = 5;
  cases[4].order["col_9"] = "asc";  // a sort on a missing column
  cases[5].table = "Terr00001";
  cases[5].limit = 5;
  cases[5].filters.push_back({"col_9", "=", "'a'"});  // a filter on a missing column
  cases[6].table = "Terr00001";
  cases[6].columns = {"col_2_real"};  // a number column asked for as cells
  cases[6].limit = 5;
  cases[6].order["col_1"] = "asc";
  for (const auto& args : cases) {
    gridlark::TablePage fast;
    gridlark::TablePage plain;
    const Status a = gridlark::select_page(locked, args, fast);
    const Status b = gridlark::select_page_plain(locked, args, plain);
    ASSERT_EQ(a.is_ok(), b.is_ok()) << args.table;
    if (!a) {
      EXPECT_EQ(a.message(), b.message());
    } else {
      EXPECT_EQ(gridlark::respond_select_page(fast), gridlark::respond_select_page(plain));
    }
  }
}

}  // namespace
