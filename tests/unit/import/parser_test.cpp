// The import's line parser on a real connection: column growth, rows, records that span lines,
// batch hand-over and its failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/import/parser.h"
#include "invoke/sheet/layout.h"

namespace {

using namespace gridlark;

std::vector<std::string> column_names(DbManager& db, const std::string& table) {
  auto locked = db.conn->lock();
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT name FROM pragma_table_info('" + table + "')";
  EXPECT_EQ(sqlite3_prepare_v2(locked.db(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::string> names;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  return names;
}

// A sheet table and a parser state whose batches queue up unread (the channel is wide enough).
struct ImportParser : ::testing::Test {
  void SetUp() override {
    auto locked = db.conn->lock();
    ASSERT_TRUE(create_sheet_table(locked, table).is_ok());
  }
  std::vector<ImportBatch> sent() {
    state.sender.close();
    std::vector<ImportBatch> batches;
    while (auto b = channel->receive()) batches.push_back(std::move(*b));
    return batches;
  }
  Status line(const std::string& bytes, LineEnd end = LineEnd::lf) {
    return parse_import_line(state, bytes, end);
  }
  // Texts of every row of the batch, each row as many cells as it carries.
  static std::vector<std::vector<std::string>> texts(const ImportBatch& batch) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : batch.rows) {
      std::vector<std::string> cells;
      for (std::uint32_t k = 0; k < row.width; ++k) {
        cells.emplace_back(batch.cell_text(batch.cells[row.first_cell + k]));
      }
      rows.push_back(std::move(cells));
    }
    return rows;
  }

  DbManager db;
  std::string table = "Tparser01";
  std::shared_ptr<ImportChannel> channel = std::make_shared<ImportChannel>(100);
  ImportParseState state{table, db.conn, ImportSender(channel)};
};

TEST_F(ImportParser, WiderLinesAddColumnsInThreePassesAndRowsKeepTheirWidth) {
  ASSERT_TRUE(line("a,b").is_ok());
  ASSERT_TRUE(line("1,2,3,2024-01-31").is_ok());
  ASSERT_TRUE(line("x").is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const std::vector<std::string> expected = {"id",         "ordinal",    "deleted_at", "col_1",
                                             "col_2",      "col_1_real", "col_2_real", "col_1_date",
                                             "col_2_date", "col_3",      "col_4",      "col_3_real",
                                             "col_4_real", "col_3_date", "col_4_date"};
  EXPECT_EQ(column_names(db, table), expected);
  EXPECT_EQ(state.columns->text, (std::vector<std::string>{"col_1", "col_2", "col_3", "col_4"}));
  EXPECT_EQ(state.columns->real.back(), "col_4_real");
  EXPECT_EQ(state.columns->date.back(), "col_4_date");

  const auto batches = sent();
  ASSERT_EQ(batches.size(), 1u);
  const ImportBatch& b = batches[0];
  ASSERT_EQ(b.rows.size(), 3u);
  EXPECT_EQ(b.rows[0].width, 2u);  // parsed before the wider line: keeps its shorter list
  EXPECT_EQ(b.rows[1].width, 4u);
  EXPECT_EQ(b.rows[2].width, 4u);  // filled with empty texts up to the width
  EXPECT_EQ(texts(b)[2], (std::vector<std::string>{"x", "", "", ""}));
  EXPECT_EQ(b.rows[1].ordinal, 2.0);
  const ImportCell* second = &b.cells[b.rows[1].first_cell];
  EXPECT_TRUE(second[0].has_real);
  EXPECT_EQ(second[0].real, 1.0);
  EXPECT_FALSE(second[0].has_date);
  EXPECT_TRUE(second[3].has_date);
  EXPECT_EQ(second[3].date, 1706659200);
  EXPECT_FALSE(b.cells[b.rows[2].first_cell + 1].has_real);
}

TEST_F(ImportParser, BatchesLeaveAtEveryThousandthLineThatGivesARow) {
  for (int i = 1; i <= 2500; ++i) ASSERT_TRUE(line(std::to_string(i)).is_ok());
  ASSERT_TRUE(line("", LineEnd::end_of_file).is_ok());  // after the final line break
  EXPECT_EQ(state.line_counter, 2501u);
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const auto batches = sent();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].rows.size(), 1000u);
  EXPECT_EQ(batches[1].rows.size(), 1000u);
  EXPECT_EQ(batches[2].rows.size(), 500u);  // no row for the empty text after the last break
  EXPECT_EQ(batches[0].rows.back().ordinal, 1000.0);
  EXPECT_EQ(batches[1].rows.front().ordinal, 1001.0);
  EXPECT_EQ(batches[2].rows.back().ordinal, 2500.0);
}

TEST_F(ImportParser, ALineThatGivesNoRowSendsNothing) {
  for (int i = 1; i <= 999; ++i) ASSERT_TRUE(line("v").is_ok());
  ASSERT_TRUE(line("\"open").is_ok());      // line 1000 opens a quoted field
  ASSERT_TRUE(line("closed\",z").is_ok());  // line 1001 completes it
  // An empty line inside the file is a row of empty texts.
  ASSERT_TRUE(line("").is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const auto batches = sent();
  ASSERT_EQ(batches.size(), 1u);
  const auto rows = texts(batches[0]);
  ASSERT_EQ(rows.size(), 1001u);
  EXPECT_EQ(rows[999], (std::vector<std::string>{"open\nclosed", "z"}));
  EXPECT_EQ(batches[0].rows[999].ordinal, 1001.0);
  EXPECT_EQ(rows[1000], (std::vector<std::string>{"", ""}));
}

TEST_F(ImportParser, QuotedLineBreaksKeepTheirBytes) {
  ASSERT_TRUE(line("1,\"a", LineEnd::cr_lf).is_ok());
  ASSERT_TRUE(line("b", LineEnd::cr).is_ok());
  ASSERT_TRUE(line("c", LineEnd::lf).is_ok());
  ASSERT_TRUE(line("d\"\"e\",2", LineEnd::lf).is_ok());
  // A quote still open at the end of the file opened nothing.
  ASSERT_TRUE(line("3,\"tail", LineEnd::lf).is_ok());
  ASSERT_TRUE(line("", LineEnd::end_of_file).is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const auto batches = sent();
  ASSERT_EQ(batches.size(), 1u);
  const auto rows = texts(batches[0]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "a\r\nb\rc\nd\"e", "2"}));
  EXPECT_EQ(batches[0].rows[0].ordinal, 4.0);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"3", "\"tail", ""}));
  EXPECT_EQ(batches[0].rows[1].ordinal, 5.0);
}

// A quote that only the end of the file would close is no quoted part: the record is read
// again with that quote as an ordinary character of its field, so it ends at its first line
// break, and each line after it is a row of its own with its own line number. The file's final
// line break (an empty last line, or a lone CR that the reader hands over with the last line)
// gives no row.
TEST_F(ImportParser, AQuoteThatTheEndOfTheFileClosesOpensNothing) {
  using Row = std::pair<double, std::vector<std::string>>;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, LineEnd>> lines;
    std::vector<Row> rows;
  };
  const std::vector<Row> two_rows = {{1, {"1", "\"a"}}, {2, {"b", ""}}};
  const Case cases[] = {
      {"final LF",
       {{"1,\"a", LineEnd::lf}, {"b", LineEnd::lf}, {"", LineEnd::end_of_file}},
       two_rows},
      {"final CR LF",
       {{"1,\"a", LineEnd::cr_lf}, {"b", LineEnd::cr_lf}, {"", LineEnd::end_of_file}},
       two_rows},
      {"final lone CR", {{"1,\"a", LineEnd::lf}, {"b\r", LineEnd::end_of_file}}, two_rows},
      {"no final break", {{"1,\"a", LineEnd::cr}, {"b", LineEnd::end_of_file}}, two_rows},
      {"opened on the last line", {{"1,\"a\r", LineEnd::end_of_file}}, {{1, {"1", "\"a"}}}},
      {"an empty line inside",
       {{"\"a", LineEnd::lf}, {"", LineEnd::lf}, {"", LineEnd::end_of_file}},
       {{1, {"\"a"}}, {2, {""}}}},
      // The record began with a quoted field that spans lines and was closed: that one stays.
      {"after a closed quoted field",
       {{"1,\"x", LineEnd::lf}, {"y\",2,\"z", LineEnd::lf}, {"w", LineEnd::end_of_file}},
       {{2, {"1", "x\ny", "2", "\"z"}}, {3, {"w", "", "", ""}}}},
      // Quotes after it came in pairs; read again, a pair at a field's start is a quoted part
      // that closes at once, and one inside a field is two ordinary characters.
      {"pairs after it",
       {{"a,\"b\"\"c", LineEnd::lf}, {"\"\"\"\",e\"\"f", LineEnd::lf}, {"", LineEnd::end_of_file}},
       {{1, {"a", "\"b\"\"c"}}, {2, {"\"", "e\"\"f"}}}},
  };
  for (const auto& c : cases) {
    DbManager fresh;
    const std::string t = "Tparser02";
    {
      auto locked = fresh.conn->lock();
      ASSERT_TRUE(create_sheet_table(locked, t).is_ok());
    }
    auto ch = std::make_shared<ImportChannel>(10);
    ImportParseState st{t, fresh.conn, ImportSender(ch)};
    for (const auto& [bytes, end] : c.lines) ASSERT_TRUE(parse_import_line(st, bytes, end).is_ok());
    EXPECT_EQ(st.line_counter, c.lines.size()) << c.what;
    ASSERT_TRUE(flush_import_batch(st).is_ok());
    st.sender.close();
    const auto batch = ch->receive();
    ASSERT_TRUE(batch.has_value()) << c.what;
    const auto rows = texts(*batch);
    std::vector<Row> got;
    for (std::size_t r = 0; r < rows.size(); ++r) got.emplace_back(batch->rows[r].ordinal, rows[r]);
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

// The rows that follow an unclosed quote go to the inserter in batches as any others, at the
// same multiples of the batch size.
TEST_F(ImportParser, LinesAfterAnUnclosedQuoteGoInBatches) {
  ASSERT_TRUE(line("head").is_ok());
  ASSERT_TRUE(line("1,\"unterminated").is_ok());
  for (int i = 3; i <= 2500; ++i) ASSERT_TRUE(line(std::to_string(i)).is_ok());
  ASSERT_TRUE(line("", LineEnd::end_of_file).is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const auto batches = sent();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].rows.size(), 1000u);
  EXPECT_EQ(batches[0].rows.back().ordinal, 1000.0);
  EXPECT_EQ(batches[1].rows.back().ordinal, 2000.0);
  EXPECT_EQ(batches[2].rows.size(), 500u);
  EXPECT_EQ(texts(batches[0])[1], (std::vector<std::string>{"1", "\"unterminated"}));
  EXPECT_EQ(texts(batches[2]).back(), (std::vector<std::string>{"2500", ""}));
  EXPECT_TRUE(state.text_buffer.empty());
}

// A quote within a field is an ordinary character: it opens no quoted part, so the lines after
// it stay rows of their own.
TEST_F(ImportParser, AStrayQuoteKeepsTheLinesAfterItApart) {
  ASSERT_TRUE(line("name,size").is_ok());
  ASSERT_TRUE(line("5\" floppy,12").is_ok());
  ASSERT_TRUE(line("other,3").is_ok());
  ASSERT_TRUE(line("last,4").is_ok());
  ASSERT_TRUE(line("", LineEnd::end_of_file).is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  const auto rows = texts(sent().at(0));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"5\" floppy", "12"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"last", "4"}));
}

// A quote that is never closed makes the rest of the file one record, which is bounded: past
// the bound the import stops with a clear text, and the rows before the record are kept.
TEST_F(ImportParser, ARecordPastTheBoundFails) {
  state.max_record_bytes = 64;
  ASSERT_TRUE(line("kept,1").is_ok());
  ASSERT_TRUE(line("x,\"never closed").is_ok());
  Status s = Status::ok();
  int lines = 2;
  while (s.is_ok() && lines < 100) {
    s = line("more text inside the quote");
    ++lines;
  }
  ASSERT_FALSE(s.is_ok());
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(s.message(), "line 4: the quoted field begun on line 2 runs on for more than 64 bytes");
  EXPECT_TRUE(state.text_buffer.empty());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  EXPECT_EQ(texts(sent().at(0)), (std::vector<std::vector<std::string>>{{"kept", "1"}}));
}

TEST_F(ImportParser, DecodingFollowsTheFirstLine) {
  // A UTF-8 file: the mark of the first line goes, a later mark stays as U+FEFF.
  ASSERT_TRUE(line("\xEF\xBB\xBF"
                   "a,b")
                  .is_ok());
  ASSERT_TRUE(line("\xEF\xBB\xBF"
                   "c")
                  .is_ok());
  ASSERT_TRUE(line("bad \xFF byte").is_ok());
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  EXPECT_EQ(state.encoding, encoding::Encoding::Utf8);
  const auto rows = texts(sent().at(0));
  EXPECT_EQ(rows[0][0], "a");
  EXPECT_EQ(rows[1][0],
            "\xEF\xBB\xBF"
            "c");
  EXPECT_EQ(rows[2][0], "bad \xEF\xBF\xBD byte");
}

TEST_F(ImportParser, Utf16FileWithMarksOnLaterLines) {
  const std::string le_a = std::string(
      "\xFF\xFE"
      "a\0,\0b\0",
      8);
  ASSERT_TRUE(line(le_a).is_ok());
  ASSERT_TRUE(line(std::string("c\0", 2)).is_ok());
  // A later line with a UTF-8 mark is read as UTF-8, for that line alone.
  ASSERT_TRUE(line("\xEF\xBB\xBF"
                   "d,e")
                  .is_ok());
  ASSERT_TRUE(line(std::string("f\0", 2) + "\x41").is_ok());  // odd last byte
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  EXPECT_EQ(state.encoding, encoding::Encoding::Utf16Le);
  const auto rows = texts(sent().at(0));
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"c", ""}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"f\xEF\xBF\xBD", ""}));
}

TEST_F(ImportParser, TooManyFieldsFailsBeforeAnyColumnIsAdded) {
  ASSERT_TRUE(line("a,b").is_ok());
  const std::string wide = std::string(kMaxSheetFields, ',');  // 666 fields
  const Status s = line(wide);
  ASSERT_FALSE(s.is_ok());
  EXPECT_EQ(s.message(), "line 2 has 666 fields; a sheet holds at most 665");
  EXPECT_EQ(column_names(db, table).size(), 3u + 6u);
  EXPECT_EQ(state.columns->width(), 2u);
  // The rows before it are still there to be sent.
  ASSERT_TRUE(flush_import_batch(state).is_ok());
  EXPECT_EQ(sent().at(0).rows.size(), 1u);
}

TEST_F(ImportParser, TheWidestSheetHas665Fields) {
  ASSERT_TRUE(line(std::string(kMaxSheetFields - 1, ',')).is_ok());
  const auto names = column_names(db, table);
  ASSERT_EQ(names.size(), 1998u);
  EXPECT_EQ(names.back(), "col_665_date");
}

TEST_F(ImportParser, ColumnStatementFailureIsAnswered) {
  {
    auto locked = db.conn->lock();
    ASSERT_EQ(sqlite3_exec(locked.db(), ("DROP TABLE " + table).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const Status s = line("a,b");
  ASSERT_FALSE(s.is_ok());
  EXPECT_NE(s.message().find("no such table"), std::string::npos) << s.message();
  EXPECT_EQ(state.columns->width(), 0u);
  EXPECT_TRUE(state.batch.empty());
}

TEST_F(ImportParser, SendFailsOnceTheInserterStopped) {
  channel->stop_receiving("disk full");
  for (int i = 1; i < 1000; ++i) ASSERT_TRUE(line("x").is_ok());
  const Status s = line("x");
  ASSERT_FALSE(s.is_ok());
  EXPECT_EQ(s.message(), "disk full");
}

}  // namespace
