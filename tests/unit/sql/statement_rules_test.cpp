// The one statement runner and the error-text rule: one statement per text, no parameters,
// execute-once versus read-rows, and the texts every command passes through unchanged.
#include "invoke/sql/statement_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_manager/db_manager.h"

namespace {

using gridlark::DbManager;
using gridlark::Status;

class StatementRules : public ::testing::Test {
 protected:
  DbManager manager;
  gridlark::LockedConnection locked = manager.conn->lock();
  sqlite3* db = locked.db();

  void SetUp() override { ASSERT_TRUE(gridlark::execute_one(db, "CREATE TABLE t (x)")); }

  long long count() {
    long long n = -1;
    const Status read = gridlark::read_rows(db, "SELECT COUNT(*) FROM t", [&](sqlite3_stmt* s) {
      n = sqlite3_column_int64(s, 0);
      return Status::ok();
    });
    EXPECT_TRUE(read) << (read ? "" : read.message());
    return n;
  }

  std::string execute_error(const std::string& sql) {
    const Status done = gridlark::execute_one(db, sql);
    return done ? std::string("<ok>") : done.message();
  }
};

TEST_F(StatementRules, ExecuteOneCases) {
  struct Case {
    const char* sql;
    const char* expected;  // "<ok>" for success
    long long rows_after;  // rows in t afterwards
  };
  const Case cases[] = {
      {"INSERT INTO t VALUES (1)", "<ok>", 1},
      {"INSERT INTO t VALUES (2);", "<ok>", 2},
      {"INSERT INTO t VALUES (3);   \n\t", "<ok>", 3},
      {"INSERT INTO t VALUES (4); -- trailing comment", "<ok>", 4},
      {"INSERT INTO t VALUES (5); /* c */ ;;", "<ok>", 5},
      // Neither of two statements runs.
      {"INSERT INTO t VALUES (6); INSERT INTO t VALUES (7)", "Multiple statements provided", 5},
      // The third statement is found while checking the second.
      {"INSERT INTO t VALUES (6);; ;INSERT INTO t VALUES (7)", "Multiple statements provided", 5},
      {"INSERT INTO t VALUES (?)", "Wrong number of parameters passed to query. Got 0, needed 1",
       5},
      {"INSERT INTO t VALUES (?), (?2), (:a)",
       "Wrong number of parameters passed to query. Got 0, needed 3", 5},
      {"", "bad parameter or other API misuse", 5},
      {"-- only a comment", "bad parameter or other API misuse", 5},
      {" ; ; ", "bad parameter or other API misuse", 5},
      {"SELECT 1", "Execute returned results - did you mean to call query?", 5},
      {"PRAGMA user_version", "Execute returned results - did you mean to call query?", 5},
      // What the one step did stays done.
      {"INSERT INTO t VALUES (8) RETURNING x",
       "Execute returned results - did you mean to call query?", 6},
      // SQLite locates no offset for a missing table, so the message stands alone.
      {"INSERT INTO nowhere VALUES (1)", "no such table: nowhere", 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execute_error(c.sql), c.expected) << c.sql;
    EXPECT_EQ(count(), c.rows_after) << c.sql;
  }
}

TEST_F(StatementRules, CompileErrorsCarryTextAndOffset) {
  EXPECT_EQ(execute_error("SELEC 1"), "near \"SELEC\": syntax error in SELEC 1 at offset 0");
  EXPECT_EQ(execute_error("SELECT * FROM t WHERE x = = 1"),
            "near \"=\": syntax error in SELECT * FROM t WHERE x = = 1 at offset 26");
  // Without a located offset the message stands alone.
  EXPECT_EQ(execute_error("SELECT * FROM t WHERE"), "incomplete input");
  // A failing second statement reports its own compile error, measured from its own start,
  // and not "Multiple statements provided".
  EXPECT_EQ(execute_error("SELECT 1; SELEC 2"),
            "near \"SELEC\": syntax error in  SELEC 2 at offset 1");
  EXPECT_EQ(count(), 0);
}

TEST_F(StatementRules, RuntimeFailuresUseTheConnectionMessage) {
  ASSERT_TRUE(gridlark::execute_one(db, "CREATE TABLE u (k INTEGER PRIMARY KEY)"));
  ASSERT_TRUE(gridlark::execute_one(db, "INSERT INTO u VALUES (1)"));
  EXPECT_EQ(execute_error("INSERT INTO u VALUES (1)"), "UNIQUE constraint failed: u.k");
  // The connection stays usable after a failure.
  EXPECT_EQ(execute_error("INSERT INTO u VALUES (2)"), "<ok>");
}

TEST_F(StatementRules, ReadRowsVisitsEveryRowAndStopsOnVisitorFailure) {
  ASSERT_TRUE(gridlark::execute_one(db, "INSERT INTO t VALUES (1), (2), (3)"));
  std::vector<long long> seen;
  ASSERT_TRUE(gridlark::read_rows(db, "SELECT x FROM t ORDER BY x;", [&](sqlite3_stmt* s) {
    seen.push_back(sqlite3_column_int64(s, 0));
    return Status::ok();
  }));
  EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));

  seen.clear();
  const Status stopped =
      gridlark::read_rows(db, "SELECT x FROM t ORDER BY x", [&](sqlite3_stmt* s) {
        seen.push_back(sqlite3_column_int64(s, 0));
        return seen.size() == 2 ? Status::error("stop") : Status::ok();
      });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.message(), "stop");
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(StatementRules, ReadRowsErrors) {
  const auto visitor = [](sqlite3_stmt*) { return Status::ok(); };
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"", "bad parameter or other API misuse"},
      {"/* nothing */", "bad parameter or other API misuse"},
      {"SELECT 1; SELECT 2", "Multiple statements provided"},
      {"SELECT ?", "Wrong number of parameters passed to query. Got 0, needed 1"},
      {"SELECT * FROM missing", "no such table: missing"},
  };
  for (const auto& c : cases) {
    const Status read = gridlark::read_rows(db, c.sql, visitor);
    ASSERT_FALSE(read) << c.sql;
    EXPECT_EQ(read.message(), c.expected) << c.sql;
  }
  // A step that fails mid-way is the result (an integer overflow in abs()).
  const Status overflow = gridlark::read_rows(db, "SELECT abs(-9223372036854775807 - 1)", visitor);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.message(), "integer overflow");
}

TEST_F(StatementRules, CompileOneAllowsParametersOnlyWhenAsked) {
  gridlark::StatementHandle stmt;
  EXPECT_FALSE(gridlark::compile_one(db, "SELECT ?", stmt));
  EXPECT_EQ(stmt, nullptr);
  ASSERT_TRUE(gridlark::compile_one(db, "SELECT ?", stmt, gridlark::Parameters::allowed));
  ASSERT_NE(stmt, nullptr);
  ASSERT_EQ(sqlite3_bind_text(stmt.get(), 1, "v", 1, SQLITE_STATIC), SQLITE_OK);
  std::string value;
  ASSERT_TRUE(gridlark::step_rows(db, stmt.get(), [&](sqlite3_stmt* s) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    return Status::ok();
  }));
  EXPECT_EQ(value, "v");
  // A text without a statement compiles to nothing, without error.
  ASSERT_TRUE(gridlark::compile_one(db, "  -- x\n ;", stmt));
  EXPECT_EQ(stmt, nullptr);
}

TEST(Utf8Repair, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xE3\x81\x82", "\xE3\x81\x82"},          // あ
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // an emoji
      {"a\xFF"
       "b",
       "a" + r + "b"},      // never valid
      {"\xC0\xAF", r + r},  // overlong lead
      {"\xE3\x81", r},      // truncated at the end
      {"\xE3\x81"
       "x",
       r + "x"},                            // truncated before ASCII
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80", r},                          // lone continuation
  };
  for (const auto& c : cases) EXPECT_EQ(gridlark::to_valid_utf8(c.in), c.out) << c.in;
}

TEST_F(StatementRules, ErrorTextPicksConnectionMessageOnlyForItsOwnCode) {
  // The connection's last error is the missing table; another code gets the generic text.
  EXPECT_FALSE(gridlark::execute_one(db, "SELECT * FROM missing"));
  EXPECT_EQ(gridlark::error_text(db, SQLITE_NOTADB), "file is not a database");
  EXPECT_EQ(gridlark::error_text(db, SQLITE_ERROR), "no such table: missing");
}

TEST_F(StatementRules, BatchRunsEveryStatementAndIgnoresRows) {
  ASSERT_TRUE(gridlark::run_batch(db,
                                  "PRAGMA user_version = 7;\nPRAGMA user_version;\n"
                                  "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(count(), 1);
  const Status failed = gridlark::run_batch(db,
                                            "INSERT INTO t VALUES (2); SELEC; "
                                            "INSERT INTO t VALUES (3)");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.message(), "near \"SELEC\": syntax error");
  EXPECT_EQ(count(), 2);  // the first ran, the one after the failure did not
}

}  // namespace
