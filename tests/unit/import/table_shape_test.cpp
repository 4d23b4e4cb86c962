// The import's first columns made in one step: the schema that SQLite keeps is the one that the
// column additions leave, entry for entry, and a table that is no longer as its creation left it
// is left alone for the additions to widen.
#include "invoke/import/table_shape.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/import/open_worker.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "support/driver_process.h"
#include "support/recording_events.h"

namespace {

using namespace gridlark;

// Every row of `sql`, its columns joined by "|".
std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  const Status read = read_rows(db, sql, [&](sqlite3_stmt* s) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      if (i > 0) row += "|";
      row += column_text(s, i);
    }
    out.push_back(row);
    return Status::ok();
  });
  EXPECT_TRUE(read) << sql << ": " << (read ? "" : read.message());
  return out;
}

void run(sqlite3* db, const std::string& sql) {
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
}

// The whole schema in its stored order, and the table's columns with their types.
std::vector<std::string> schema(sqlite3* db, const std::string& table) {
  std::vector<std::string> out =
      rows(db, "SELECT rowid, type, name, tbl_name, rootpage, sql FROM sqlite_master");
  for (const auto& column : rows(db,
                                 "SELECT cid, name, type, dflt_value, pk FROM "
                                 "pragma_table_info('" +
                                     table + "')")) {
    out.push_back(column);
  }
  return out;
}

// The columns of fields 1..fields as the import's additions make them, one statement each.
void add_columns(sqlite3* db, const std::string& table, std::uint32_t fields) {
  for (std::uint32_t n = 1; n <= fields; ++n) run(db, add_text_column_sql(table, n));
  for (std::uint32_t n = 1; n <= fields; ++n)
    run(db, add_real_column_sql(table, n, NameForm::bare));
  for (std::uint32_t n = 1; n <= fields; ++n)
    run(db, add_date_column_sql(table, n, NameForm::bare));
}

// Two connections built alike up to `table`'s creation (a sheet before it, so that the
// AUTOINCREMENT bookkeeping table comes first); one widens it by additions, one by shaping.
TEST(ImportTableShape, LeavesTheSchemaThatTheColumnAdditionsLeave) {
  for (const std::uint32_t fields : {1u, 3u, 12u}) {
    SCOPED_TRACE(fields);
    DbManager added;
    DbManager shaped;
    for (DbManager* db : {&added, &shaped}) {
      auto locked = db->conn->lock();
      ASSERT_TRUE(create_sheet_table(locked, "Tfirst000"));
      ASSERT_TRUE(create_sheet_table(locked, "Tshape000"));
    }
    {
      auto locked = added.conn->lock();
      add_columns(locked.db(), "Tshape000", fields);
    }
    auto a = added.conn->lock();
    auto s = shaped.conn->lock();
    ASSERT_TRUE(shape_import_table(s.db(), "Tshape000", fields));
    EXPECT_EQ(schema(s.db(), "Tshape000"), schema(a.db(), "Tshape000"));
    EXPECT_EQ(import_table_sql("Tshape000", fields),
              rows(a.db(), "SELECT sql FROM sqlite_master WHERE name = 'Tshape000'").at(0) + ";");
    // Still a sheet table that takes rows, with its ids counted by AUTOINCREMENT.
    run(s.db(), "INSERT INTO Tshape000 (ordinal, col_1) VALUES (1, 'x')");
    EXPECT_EQ(rows(s.db(), "SELECT id, col_1 FROM Tshape000"), std::vector<std::string>{"1|x"});
  }
}

// Whatever the table has gained since its creation keeps it from being made again; so does
// being the first AUTOINCREMENT table (the bookkeeping table would move before it) and an open
// transaction of someone else's. The schema is untouched each time.
TEST(ImportTableShape, LeavesATableThatChangedSinceItsCreation) {
  struct Case {
    const char* what;
    const char* before;  // run after the creation of Tfirst000 and Tcase0000
  };
  const Case cases[] = {
      {"a row", "INSERT INTO Tcase0000 (ordinal) VALUES (1)"},
      {"a column", "ALTER TABLE Tcase0000 ADD COLUMN extra TEXT"},
      {"another index", "CREATE INDEX own_index ON Tcase0000 (ordinal, id)"},
      {"a trigger", "CREATE TRIGGER own_trigger AFTER INSERT ON tcase0000 BEGIN SELECT 1; END"},
      {"a temporary trigger",
       "CREATE TEMP TRIGGER own_trigger AFTER INSERT ON main.Tcase0000 BEGIN SELECT 1; END"},
      {"an open transaction", "BEGIN"},
      {"a table removed", "DROP TABLE Tcase0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DbManager db;
    auto locked = db.conn->lock();
    ASSERT_TRUE(create_sheet_table(locked, "Tfirst000"));
    ASSERT_TRUE(create_sheet_table(locked, "Tcase0000"));
    run(locked.db(), c.before);
    const auto before = schema(locked.db(), "Tcase0000");
    EXPECT_FALSE(shape_import_table(locked.db(), "Tcase0000", 2));
    EXPECT_EQ(schema(locked.db(), "Tcase0000"), before);
  }

  DbManager db;
  auto locked = db.conn->lock();
  ASSERT_TRUE(create_sheet_table(locked, "Tfirst000"));
  const auto before = schema(locked.db(), "Tfirst000");
  EXPECT_FALSE(shape_import_table(locked.db(), "Tfirst000", 2));
  EXPECT_EQ(schema(locked.db(), "Tfirst000"), before);
}

// Each column addition makes SQLite reparse every sheet's schema, so an import of a second
// sheet adds its first line's columns without one; the index builds do not bring the temporary
// schema into being either, whose later switch would reset every schema for the next statement
// to reparse.
TEST(ImportTableShape, ASecondSheetsImportReparsesNoSchema) {
  test::TempDir dir;
  DbManager db;
  auto events = std::make_shared<test::RecordingEvents>();
  open_worker(dir.write("a.csv", "1,2,3\n"), "Tshape001", db.conn, events);
  std::vector<std::string> statements;
  {
    auto locked = db.conn->lock();
    sqlite3_trace_v2(
        locked.db(), SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* stmt, void*) {
          const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
          static_cast<std::vector<std::string>*>(seen)->push_back(sql != nullptr ? sql : "");
          return 0;
        },
        &statements);
  }
  open_worker(dir.write("b.csv", "x,y\n1,2,3\n"), "Tshape002", db.conn, events);
  auto locked = db.conn->lock();
  sqlite3_trace_v2(locked.db(), 0, nullptr, nullptr);
  std::vector<std::string> alters;
  for (const auto& sql : statements) {
    if (sql.rfind("ALTER TABLE", 0) == 0) alters.push_back(sql);
  }
  // The wider second line still widens the table by additions.
  EXPECT_EQ(alters,
            (std::vector<std::string>{"ALTER TABLE \"Tshape002\" ADD COLUMN \"col_3\" TEXT;",
                                      "ALTER TABLE Tshape002 ADD COLUMN col_3_real REAL;",
                                      "ALTER TABLE Tshape002 ADD COLUMN col_3_date INTEGER;"}));
  EXPECT_EQ(sqlite3_db_filename(locked.db(), "temp"), nullptr);
  EXPECT_EQ(rows(locked.db(), "SELECT col_1, col_2, col_3, col_3_real FROM Tshape002 ORDER BY id"),
            (std::vector<std::string>{"x|y||", "1|2|3|3.0"}));
  EXPECT_EQ(rows(locked.db(), "SELECT count(*) FROM sqlite_master WHERE tbl_name = 'Tshape002'"),
            std::vector<std::string>{"10"});
}

}  // namespace
