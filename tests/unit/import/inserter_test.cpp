// The import's batch inserter on a real connection: what one batch stores, how the insert text
// follows the row widths, and that a failing batch leaves nothing of itself and no transaction.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/import/inserter.h"
#include "invoke/import/table_shape.h"
#include "invoke/sheet/layout.h"
#include "support/recording_events.h"

namespace {

using namespace gridlark;

std::shared_ptr<const ColumnNames> names(std::uint32_t width) {
  auto columns = std::make_shared<ColumnNames>();
  for (std::uint32_t n = 1; n <= width; ++n) {
    columns->text.push_back(text_column_name(n));
    columns->real.push_back(real_column_name(n));
    columns->date.push_back(date_column_name(n));
  }
  return columns;
}

struct Cell {
  std::string text;
  std::optional<double> real;
  std::optional<std::int64_t> date;
};

void add_row(ImportBatch& batch, double ordinal, const std::vector<Cell>& cells) {
  batch.rows.push_back({ordinal, static_cast<std::uint32_t>(cells.size()), batch.cells.size()});
  for (const auto& c : cells) {
    ImportCell cell;
    cell.text_offset = batch.text.size();
    cell.text_length = c.text.size();
    batch.text += c.text;
    cell.has_real = c.real.has_value();
    cell.real = c.real.value_or(0);
    cell.has_date = c.date.has_value();
    cell.date = c.date.value_or(0);
    batch.cells.push_back(cell);
  }
}

// Every row of the table in id order, each value as SQLite's quote() writes it.
std::vector<std::string> dump(sqlite3* db, const std::string& table, std::uint32_t width) {
  std::string sql = "SELECT quote(ordinal)";
  for (std::uint32_t n = 1; n <= width; ++n) {
    sql += " || ',' || quote(col_" + std::to_string(n) + ") || ',' || quote(col_" +
           std::to_string(n) + "_real) || ',' || quote(col_" + std::to_string(n) + "_date)";
  }
  sql += " FROM " + table + " ORDER BY id";
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  std::vector<std::string> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return rows;
}

// The first column of the first row of `sql`, as text.
std::string scalar(const LockedConnection& locked, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(locked.db(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  std::string out;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return out;
}

struct ImportInserter : ::testing::Test {
  void SetUp() override {
    auto locked = db.conn->lock();
    ASSERT_TRUE(create_sheet_table(locked, table).is_ok());
    for (std::uint32_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(add_field_columns(locked, table, n).is_ok());
    }
  }
  DbManager db;
  std::string table = "Tinsert01";
  InsertText insert;
};

TEST_F(ImportInserter, InsertTextNamesTheRowsColumns) {
  EXPECT_EQ(build_insert_sql("Tab", *names(2), 2),
            "INSERT INTO \"Tab\" (ordinal, col_1, col_2, col_1_real, col_2_real, col_1_date, "
            "col_2_date) VALUES (?, ?, ?, ?, ?, ?, ?);");
  EXPECT_EQ(build_insert_sql("Tab", *names(3), 1),
            "INSERT INTO \"Tab\" (ordinal, col_1, col_1_real, col_1_date) VALUES (?, ?, ?, ?);");
}

TEST_F(ImportInserter, RowsOfDifferentWidthsInOneBatch) {
  ImportBatch batch;
  batch.columns = names(3);
  add_row(batch, 1, {{"a", {}, {}}, {"", {}, {}}});
  // A wider line in the middle of the batch.
  add_row(batch, 2, {{"1", 1.0, {}}, {"2024-01-31", {}, 1706659200}, {"x", {}, {}}});
  add_row(batch, 3, {{"-2.5", -2.5, {}}, {"", {}, {}}, {"", {}, {}}});
  auto locked = db.conn->lock();
  ASSERT_TRUE(store_import_batch(locked, table, batch, insert).is_ok());
  const std::vector<std::string> expected = {
      // Columns added after a row was parsed are NULL for it, not empty texts.
      "1.0,'a',NULL,NULL,'',NULL,NULL,NULL,NULL,NULL",
      "2.0,'1',1.0,NULL,'2024-01-31',NULL,1706659200,'x',NULL,NULL",
      "3.0,'-2.5',-2.5,NULL,'',NULL,NULL,'',NULL,NULL",
  };
  EXPECT_EQ(dump(locked.db(), table, 3), expected);
  EXPECT_EQ(insert.width, 3u);
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0);
}

TEST_F(ImportInserter, OneInsertTextServesEveryBatchOfTheSameWidth) {
  auto locked = db.conn->lock();
  const std::size_t cached_before = locked.cache().size();
  for (int b = 0; b < 3; ++b) {
    ImportBatch batch;
    batch.columns = names(2);
    for (int r = 0; r < 10; ++r) add_row(batch, b * 10 + r, {{"v", {}, {}}, {"w", {}, {}}});
    ASSERT_TRUE(store_import_batch(locked, table, batch, insert).is_ok());
  }
  const std::string sql = insert.sql;
  EXPECT_EQ(sql, build_insert_sql(table, *names(2), 2));
  // Compiled once, in the connection's cache; the same statement comes back for the text.
  EXPECT_EQ(locked.cache().size(), cached_before + 1);
  sqlite3_stmt* first = locked.cache().acquire(locked.db(), sql);
  EXPECT_EQ(locked.cache().acquire(locked.db(), sql), first);
  EXPECT_EQ(dump(locked.db(), table, 2).size(), 30u);
}

// The INSERTs that `batch` runs, as SQLite starts them.
std::vector<std::string> inserts_run(const LockedConnection& locked, const std::string& table,
                                     const ImportBatch& batch, InsertText& insert) {
  std::vector<std::string> run;
  sqlite3_trace_v2(
      locked.db(), SQLITE_TRACE_STMT,
      [](unsigned, void* seen, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql != nullptr && std::string_view(sql).starts_with("INSERT")) {
          static_cast<std::vector<std::string>*>(seen)->push_back(sql);
        }
        return 0;
      },
      &run);
  EXPECT_TRUE(store_import_batch(locked, table, batch, insert).is_ok());
  sqlite3_trace_v2(locked.db(), 0, nullptr, nullptr);
  return run;
}

// Every INSERT into the sheet first looks its table up among the AUTOINCREMENT bookkeeping
// entries, one per sheet, so runs of rows of one width go in groups: each full group by one
// INSERT, the rest of a run one by one. Rows keep their order, their values and their ids,
// whatever mix of widths the batch holds.
TEST_F(ImportInserter, RunsOfOneWidthGoInByGroups) {
  const std::uint32_t g = kInsertGroupRows;
  const std::string one = build_insert_sql(table, *names(3), 2);
  const std::string group = build_insert_sql(table, *names(3), 2, g);
  const std::string narrow = build_insert_sql(table, *names(3), 1);
  ImportBatch batch;
  batch.columns = names(3);
  std::vector<std::string> expected;
  double ordinal = 0;
  const auto add = [&](std::uint32_t width, std::uint32_t count) {
    for (std::uint32_t r = 0; r < count; ++r) {
      ++ordinal;
      const std::string v = std::to_string(static_cast<int>(ordinal));
      std::vector<Cell> cells = {{v, ordinal, {}}};
      std::string row = std::to_string(static_cast<int>(ordinal)) + ".0,'" + v + "'," +
                        std::to_string(static_cast<int>(ordinal)) + ".0,NULL";
      if (width == 2) {
        cells.push_back({"", {}, {}});
        row += ",'',NULL,NULL";
      } else {
        row += ",NULL,NULL,NULL";
      }
      add_row(batch, ordinal, cells);
      expected.push_back(row + ",NULL,NULL,NULL");
    }
  };
  add(2, 2 * g + 3);  // two groups and three rows
  add(1, 2);          // a narrower run between, shorter than a group
  add(2, g);          // one group again
  auto locked = db.conn->lock();
  std::vector<std::string> plan(2, group);
  plan.insert(plan.end(), 3, one);
  plan.insert(plan.end(), 2, narrow);
  plan.push_back(group);
  EXPECT_EQ(inserts_run(locked, table, batch, insert), plan);
  EXPECT_EQ(dump(locked.db(), table, 3), expected);
  EXPECT_EQ(scalar(locked, "SELECT count(*) FROM " + table + " WHERE id = ordinal"),
            std::to_string(expected.size()));
}

// The widest sheet's rows: a group stays within SQLite's limit on the parameters of one
// statement, so it holds fewer rows.
TEST(ImportInserterWide, WidestRowsGoInByGroupsWithinTheParameterLimit) {
  DbManager db;
  auto locked = db.conn->lock();
  // The first sheet table of a connection brings in the AUTOINCREMENT bookkeeping and so is
  // widened column by column; a second one takes all its columns in one step.
  ASSERT_TRUE(create_sheet_table(locked, "Tfirst001").is_ok());
  ASSERT_TRUE(create_sheet_table(locked, "Twide0001").is_ok());
  ASSERT_TRUE(shape_import_table(locked.db(), "Twide0001", kMaxSheetFields));
  ImportBatch batch;
  batch.columns = names(kMaxSheetFields);
  const std::vector<Cell> cells(kMaxSheetFields, Cell{"7", 7.0, {}});
  for (int r = 1; r <= 40; ++r) add_row(batch, r, cells);
  InsertText insert;
  const auto run = inserts_run(locked, "Twide0001", batch, insert);
  const auto limit =
      static_cast<std::uint32_t>(sqlite3_limit(locked.db(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  const std::uint32_t per_group = limit / (1 + 3 * kMaxSheetFields);
  ASSERT_GT(per_group, 1u);
  ASSERT_EQ(insert.group_rows, per_group);
  EXPECT_EQ(run.size(), 40 / per_group + 40 % per_group);
  EXPECT_EQ(scalar(locked,
                   "SELECT count(*) || ',' || sum(col_665_real) FROM Twide0001 WHERE col_1 = '7'"),
            "40,280.0");
}

TEST_F(ImportInserter, FailingInsertLeavesNothingOfTheBatch) {
  auto locked = db.conn->lock();
  ImportBatch good;
  good.columns = names(1);
  add_row(good, 1, {{"kept", {}, {}}});
  ASSERT_TRUE(store_import_batch(locked, table, good, insert).is_ok());

  // A unique index makes the last row of the next batch fail after the rows before it went in,
  // stored one by one or as one group.
  ASSERT_EQ(sqlite3_exec(locked.db(), ("CREATE UNIQUE INDEX u ON " + table + "(col_1)").c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const std::uint32_t rows : {2u, kInsertGroupRows}) {
    SCOPED_TRACE(rows);
    ImportBatch bad;
    bad.columns = names(1);
    for (std::uint32_t r = 1; r < rows; ++r)
      add_row(bad, r + 1, {{"new " + std::to_string(r), {}, {}}});
    add_row(bad, rows + 1, {{"kept", {}, {}}});
    const Status s = store_import_batch(locked, table, bad, insert);
    ASSERT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find("UNIQUE constraint failed"), std::string::npos) << s.message();
    EXPECT_EQ(dump(locked.db(), table, 1), (std::vector<std::string>{"1.0,'kept',NULL,NULL"}));
    EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0) << "the transaction was left open";
  }
}

TEST_F(ImportInserter, FailingCommitIsRolledBack) {
  auto locked = db.conn->lock();
  // A deferred foreign key that every inserted row breaks: the rows go in, COMMIT refuses.
  const std::string setup =
      "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
      "CREATE TABLE child(p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
      "CREATE TRIGGER t AFTER INSERT ON " +
      table + " BEGIN INSERT INTO child VALUES (42); END;";
  ASSERT_EQ(sqlite3_exec(locked.db(), setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ImportBatch batch;
  batch.columns = names(1);
  add_row(batch, 1, {{"a", {}, {}}});
  const Status s = store_import_batch(locked, table, batch, insert);
  ASSERT_FALSE(s.is_ok());
  EXPECT_EQ(s.message(), "FOREIGN KEY constraint failed");
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0) << "the transaction was left open";
  EXPECT_TRUE(dump(locked.db(), table, 1).empty());
}

TEST_F(ImportInserter, MissingTableFailsWithItsError) {
  auto locked = db.conn->lock();
  ASSERT_EQ(sqlite3_exec(locked.db(), ("DROP TABLE " + table).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  ImportBatch batch;
  batch.columns = names(1);
  add_row(batch, 1, {{"a", {}, {}}});
  const Status s = store_import_batch(locked, table, batch, insert);
  ASSERT_FALSE(s.is_ok());
  EXPECT_NE(s.message().find("no such table: Tinsert01"), std::string::npos) << s.message();
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0);
}

using Events = gridlark::test::RecordingEvents;

TEST_F(ImportInserter, WorkerSendsEmitFirstOnceAndStopsOnFailure) {
  auto events = std::make_shared<Events>();
  auto channel = std::make_shared<ImportChannel>(8);
  ImportBatch empty;
  ASSERT_TRUE(channel->send(std::move(empty)));  // dropped without a transaction
  for (int b = 0; b < 2; ++b) {
    ImportBatch batch;
    batch.columns = names(1);
    add_row(batch, b + 1, {{"r", {}, {}}});
    ASSERT_TRUE(channel->send(std::move(batch)));
  }
  channel->close();
  insert_worker(channel, table, db.conn, events);
  EXPECT_EQ(events->seen, (std::vector<std::string>{"emit-first null"}));
  EXPECT_FALSE(channel->failure().has_value());

  // A batch for a table that is gone: the worker stops its channel with the error.
  auto second = std::make_shared<ImportChannel>(8);
  ImportBatch batch;
  batch.columns = names(1);
  add_row(batch, 1, {{"r", {}, {}}});
  ASSERT_TRUE(second->send(std::move(batch)));
  second->close();
  insert_worker(second, "Tmissing1", db.conn, events);
  ASSERT_TRUE(second->failure().has_value());
  EXPECT_NE(second->failure()->find("no such table"), std::string::npos);
  EXPECT_EQ(events->seen.size(), 1u);  // no "emit-first" for a batch that was not stored
  ImportBatch late;
  EXPECT_FALSE(second->send(std::move(late)));
}

}  // namespace
