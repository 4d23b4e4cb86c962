// The export writes each line in one piece (only the requested columns read, the line encoded
// whole in Shift_JIS and EUC-JP); the bytes must be those of its values quoted and encoded one
// by one, which append_csv_value gives. Values that test the seams: quotes, commas and line
// breaks, characters each encoder maps, cannot map or writes as one byte, malformed UTF-8
// right before a quote or at the end of a value, empty texts and NULL; columns asked for twice
// and in another case than the table's.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/export/csv.h"
#include "support/driver_process.h"
#include "support/recording_events.h"

namespace {

using namespace gridlark;

void run(sqlite3* db, const std::string& sql) {
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
}

// SQL literals of the cells, row by row (col_1, col_2); NULL stays NULL.
const std::vector<std::vector<std::string>> kRows = {
    {"'plain'", "''"},
    {"'a\"b'", "'\"'"},
    {"'x, y'", "'line\r\nbreak'"},
    {"'東京ｱｲｳ¥‾−'", "'😀 and é'"},
    {"CAST(x'E3' AS TEXT) || '\"' || CAST(x'E381' AS TEXT)", "CAST(x'FF41' AS TEXT)"},
    {"NULL", "'end' || CAST(x'F09F98' AS TEXT)"},
    {"''", "NULL"},
};

struct Cell {
  bool null = false;
  std::string text;
};

TEST(ExportLines, EachLineIsItsValuesQuotedAndEncodedOneByOne) {
  test::TempDir dir;
  DbManager db;
  std::vector<std::vector<Cell>> cells;
  {
    auto locked = db.conn->lock();
    run(locked.db(),
        "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER "
        "DEFAULT NULL, col_1 TEXT, col_1_real REAL, col_2 TEXT)");
    for (std::size_t r = 0; r < kRows.size(); ++r) {
      // Stored against the id order, so that the sheet order decides.
      run(locked.db(), "INSERT INTO S (ordinal, col_1, col_2) VALUES (" + std::to_string(100 - r) +
                           ", " + kRows[r][0] + ", " + kRows[r][1] + ")");
    }
    run(locked.db(), "INSERT INTO S (ordinal, col_1, deleted_at) VALUES (50, 'gone', 1)");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(locked.db(),
                                 "SELECT col_1, col_2 FROM S WHERE deleted_at IS NULL "
                                 "ORDER BY ordinal, id",
                                 -1, &raw, nullptr),
              SQLITE_OK);
    while (sqlite3_step(raw) == SQLITE_ROW) {
      std::vector<Cell> row;
      for (int c = 0; c < 2; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
        row.push_back(text == nullptr
                          ? Cell{true, ""}
                          : Cell{false, std::string(text, static_cast<std::size_t>(
                                                              sqlite3_column_bytes(raw, c)))});
      }
      cells.push_back(row);
    }
    sqlite3_finalize(raw);
  }
  ASSERT_EQ(cells.size(), kRows.size());

  const encoding::Encoding encodings[] = {encoding::Encoding::Utf8, encoding::Encoding::ShiftJis,
                                          encoding::Encoding::EucJp};
  for (const auto enc : encodings) {
    for (const bool quote_all : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(enc)) + (quote_all ? " quoted" : " bare"));
      ExportJob job;
      job.filename = dir.path() + "/out.csv";
      job.table = "S";
      // Asked for twice, in the table's case and another, with a column between.
      job.columns = {"COL_2", "col_1", "col_2"};
      job.all = true;
      job.encoding = enc;
      job.write_bom = false;
      job.quote_all = quote_all;
      job.line_ending = "\r\n";
      auto events = std::make_shared<test::RecordingEvents>();
      export_worker(db.conn, events, job);
      ASSERT_EQ(events->seen, std::vector<std::string>{"emit-finish null"});

      std::string expected;
      for (const auto& row : cells) {
        const Cell* order[] = {&row[1], &row[0], &row[1]};
        for (std::size_t k = 0; k < 3; ++k) {
          if (k > 0) expected += ',';
          append_csv_value(expected, order[k]->text, quote_all, enc);
        }
        expected += "\r\n";
      }
      EXPECT_EQ(test::read_file(job.filename), expected);
    }
  }
}

// No column asked for: one line ending per live row; a column the table lacks fails the
// export with its name, as before any row is written.
TEST(ExportLines, NoColumnsAndAMissingColumn) {
  test::TempDir dir;
  DbManager db;
  {
    auto locked = db.conn->lock();
    run(locked.db(),
        "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER "
        "DEFAULT NULL, col_1 TEXT); INSERT INTO S (ordinal, col_1) VALUES (1, 'a'), (2, 'b')");
  }
  ExportJob job;
  job.filename = dir.path() + "/out.csv";
  job.table = "S";
  job.all = true;
  job.write_bom = false;
  job.line_ending = "\n";
  auto events = std::make_shared<test::RecordingEvents>();
  export_worker(db.conn, events, job);
  EXPECT_EQ(test::read_file(job.filename), "\n\n");

  job.columns = {"col_1", "col_9"};
  events = std::make_shared<test::RecordingEvents>();
  export_worker(db.conn, events, job);
  ASSERT_EQ(events->seen.size(), 2u);
  EXPECT_NE(events->seen[0].find("no such column in S: col_9"), std::string::npos)
      << events->seen[0];
  EXPECT_EQ(test::read_file(job.filename), "\n\n");
}

}  // namespace
