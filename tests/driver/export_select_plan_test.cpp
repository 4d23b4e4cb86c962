// The export's one SELECT on a table of the sheet layout, with the sheet's own indexes: it
// reads the rows in sheet order from the ordinal index instead of sorting the whole sheet in a
// temporary b-tree, whose memory would grow with the row count. Guards against the planner
// picking the deleted_at index, which nearly every row matches.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db_manager/db_manager.h"
#include "invoke/export/csv.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"

namespace {

using gridlark::DbManager;
using gridlark::ExportJob;

std::string query_plan(sqlite3* db, const std::string& sql) {
  std::string plan;
  const auto status = gridlark::read_rows(db, "EXPLAIN QUERY PLAN " + sql, [&](sqlite3_stmt* row) {
    plan += reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
    plan += "\n";
    return gridlark::Status::ok();
  });
  EXPECT_TRUE(status.is_ok()) << status.message();
  return plan;
}

TEST(ExportSelect, ReadsTheSheetOrderFromTheOrdinalIndex) {
  DbManager manager;
  auto locked = manager.conn->lock();
  sqlite3* db = locked.db();
  const std::string table = "Tplan0001";
  for (const std::string& sql :
       {gridlark::create_table_sql(table), gridlark::id_index_sql(table),
        gridlark::ordinal_index_sql(table), gridlark::deleted_at_index_sql(table),
        gridlark::add_text_column_sql(table, 1)}) {
    const auto done = gridlark::execute_one(db, sql);
    ASSERT_TRUE(done.is_ok()) << done.message();
  }
  ExportJob page;
  page.table = table;
  page.limit = 100;
  page.offset = 200;
  ExportJob all = page;
  all.all = true;
  for (const ExportJob& job : {page, all}) {
    const std::string sql = gridlark::export_select_sql(job);
    const std::string plan = query_plan(db, sql);
    EXPECT_NE(plan.find("USING INDEX " + table + "_ordinal_index"), std::string::npos)
        << sql << "\n"
        << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
  }
}

TEST(ExportSelect, PageClauseOnlyForAPage) {
  ExportJob job;
  job.table = "a\"b";
  job.limit = 100;
  job.offset = 200;
  EXPECT_EQ(gridlark::export_select_sql(job),
            "SELECT * FROM \"a\"\"b\" WHERE +deleted_at IS NULL ORDER BY ordinal ASC, id ASC "
            "LIMIT 100 OFFSET 200");
  job.all = true;
  EXPECT_EQ(gridlark::export_select_sql(job),
            "SELECT * FROM \"a\"\"b\" WHERE +deleted_at IS NULL ORDER BY ordinal ASC, id ASC");
  job.all = false;
  job.limit = 0;
  EXPECT_EQ(gridlark::export_select_sql(job).find("LIMIT"), std::string::npos);
  // Past the signed range SQLite reads: clamped rather than failing the statement.
  job.limit = ~0ull;
  job.offset = ~0ull;
  EXPECT_NE(
      gridlark::export_select_sql(job).find("LIMIT 9223372036854775807 OFFSET 9223372036854775807"),
      std::string::npos);
}

}  // namespace
