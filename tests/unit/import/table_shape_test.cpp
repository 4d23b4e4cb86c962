// The import's table made with its first columns in one step: the schema that SQLite keeps is
// the one that making the table and then adding the columns leaves, entry for entry, and an
// import makes no column addition for its first line.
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

// Two connections: one makes the table and widens it by additions, one makes it at once. Both
// as the first table of the connection (which brings in the AUTOINCREMENT bookkeeping table
// right after it) and as a later one.
TEST(ImportTableShape, LeavesTheSchemaThatTheColumnAdditionsLeave) {
  for (const bool first : {true, false}) {
    for (const std::uint32_t fields : {0u, 1u, 3u, 12u}) {
      SCOPED_TRACE(std::to_string(fields) + (first ? " fields, first table" : " fields"));
      DbManager added;
      DbManager made;
      for (DbManager* db : {&added, &made}) {
        auto locked = db->conn->lock();
        if (!first) {
          ASSERT_TRUE(create_sheet_table(locked, "Tfirst000"));
        }
      }
      {
        auto locked = added.conn->lock();
        ASSERT_TRUE(create_sheet_table(locked, "Tshape000"));
        add_columns(locked.db(), "Tshape000", fields);
      }
      auto a = added.conn->lock();
      auto m = made.conn->lock();
      ASSERT_TRUE(create_import_table(m, "Tshape000", fields));
      EXPECT_EQ(schema(m.db(), "Tshape000"), schema(a.db(), "Tshape000"));
      EXPECT_EQ(import_table_sql("Tshape000", fields),
                rows(a.db(), "SELECT sql FROM sqlite_master WHERE name = 'Tshape000'").at(0) + ";");
      // Still a sheet table that takes rows, with its ids counted by AUTOINCREMENT.
      run(m.db(), "INSERT INTO Tshape000 (ordinal) VALUES (1)");
      EXPECT_EQ(rows(m.db(), "SELECT id, ordinal FROM Tshape000"),
                std::vector<std::string>{"1|1.0"});
    }
  }
}

// A name that is taken already fails the creation as a whole: nothing of it stays.
TEST(ImportTableShape, AFailedCreationLeavesNothing) {
  DbManager db;
  auto locked = db.conn->lock();
  run(locked.db(), "CREATE TABLE other (x)");
  run(locked.db(), "CREATE INDEX Ttaken000_ordinal_index ON other (x)");
  const auto before = rows(locked.db(), "SELECT type, name FROM sqlite_master");
  EXPECT_FALSE(create_import_table(locked, "Ttaken000", 2));
  EXPECT_EQ(rows(locked.db(), "SELECT type, name FROM sqlite_master"), before);
  EXPECT_NE(sqlite3_get_autocommit(locked.db()), 0);
}

// Each column addition makes SQLite reparse every sheet's schema, so an import adds its first
// line's columns without one, the first sheet's as well as a later one's; the index builds do
// not bring the temporary schema into being either, whose later switch would reset every
// schema for the next statement to reparse.
TEST(ImportTableShape, AnImportsFirstLineReparsesNoSchema) {
  test::TempDir dir;
  DbManager db;
  auto events = std::make_shared<test::RecordingEvents>();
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
  open_worker(dir.write("a.csv", "1,2,3\n"), "Tshape001", db.conn, events);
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
