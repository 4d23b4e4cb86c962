// The import reader linked directly: the whole import of one file on the calling thread, with
// the events it sends, including the failure of its very first statement.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/import/open_worker.h"
#include "support/driver_process.h"
#include "support/recording_events.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::scalar;
using namespace gridlark;
using gridlark::test::TempDir;

using Events = gridlark::test::RecordingEvents;

TEST(ImportReader, ImportsAFileAndAnnouncesIt) {
  TempDir dir;
  DbManager db;
  auto events = std::make_shared<Events>();
  open_worker(dir.write("a.csv", "x,1\r\ny,2\r\n"), "Treader01", db.conn, events);
  EXPECT_EQ(events->seen, (std::vector<std::string>{"emit-first null", "emit-open \"Treader01\""}));
  EXPECT_EQ(scalar(db, "SELECT group_concat(col_1 || '=' || col_2_real, ';') FROM Treader01"),
            "x=1.0;y=2.0");
}

TEST(ImportReader, AFileWithoutRowsSendsOnlyEmitOpen) {
  TempDir dir;
  DbManager db;
  auto events = std::make_shared<Events>();
  open_worker(dir.write("empty.csv", ""), "Treader02", db.conn, events);
  EXPECT_EQ(events->seen, (std::vector<std::string>{"emit-open \"Treader02\""}));
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM pragma_table_info('Treader02')"), "3");
}

// The table cannot be made (its name is taken): the existing table is left as it was, the
// failure is reported and the sheet still announced, so the interface stops waiting.
TEST(ImportReader, TableCreationFailure) {
  TempDir dir;
  DbManager db;
  {
    auto locked = db.conn->lock();
    ASSERT_EQ(
        sqlite3_exec(locked.db(), "CREATE TABLE Treader03(v); INSERT INTO Treader03 VALUES (7)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
  }
  auto events = std::make_shared<Events>();
  const std::string path = dir.write("a.csv", "a\n");
  open_worker(path, "Treader03", db.conn, events);
  ASSERT_EQ(events->seen.size(), 2u);
  EXPECT_EQ(events->seen[0].rfind("emit-error ", 0), 0u);
  EXPECT_NE(events->seen[0].find("already exists"), std::string::npos) << events->seen[0];
  EXPECT_NE(events->seen[0].find("\"file\":" + nlohmann::json(path).dump()), std::string::npos);
  EXPECT_EQ(events->seen[1], "emit-open \"Treader03\"");
  EXPECT_EQ(scalar(db, "SELECT group_concat(v) FROM Treader03"), "7");
}

// The index builds sort with temporary files and a small cache; afterwards the connection has
// its table settings back, and a temporary table of the console is never dropped for it.
TEST(ImportReader, IndexBuildsLeaveTheConnectionSettingsAsTheyWere) {
  TempDir dir;
  DbManager db;
  auto events = std::make_shared<Events>();
  open_worker(dir.write("a.csv", "1,2024-01-31\n2,2024-02-01\n"), "Treader04", db.conn, events);
  EXPECT_EQ(scalar(db, "PRAGMA temp_store"), "2");
  EXPECT_EQ(scalar(db, "PRAGMA cache_size"), "-64000");
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                   "'Treader04'"),
            "7");

  {
    auto locked = db.conn->lock();
    ASSERT_EQ(sqlite3_exec(locked.db(), "CREATE TEMP TABLE kept(v); INSERT INTO kept VALUES (1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  open_worker(dir.write("b.csv", "3\n"), "Treader05", db.conn, events);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM temp.kept"), "1");
  EXPECT_EQ(scalar(db, "PRAGMA temp_store"), "2");
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM Treader05"), "1");
}

}  // namespace
