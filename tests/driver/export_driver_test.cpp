// invoke_export through the real driver: the bytes of the written file for the defaults, each
// encoding, BOM and line ending, the page and the whole sheet, the sheet order, the quoting
// rules, and what a failed export leaves behind.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "invoke/sql/text.h"
#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::quote_literal;
using gridlark::test::DriverProcess;
using gridlark::test::folder_entries;
using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

const std::string kBom = "\xEF\xBB\xBF";

class ExportTest : public ::testing::Test {
 protected:
  // A sheet-shaped table "S" with three fields; `rows` are (ordinal, col_1, col_2) with
  // "NULL" for a NULL value.
  void make_sheet(const std::vector<std::vector<std::string>>& rows) {
    driver.ok("invoke_query_console",
              {{"query",
                "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
                "INTEGER DEFAULT NULL, col_1 TEXT, col_1_real REAL, col_1_date INTEGER, col_2 "
                "TEXT, col_2_real REAL, col_2_date INTEGER)"}});
    for (const auto& row : rows) {
      const auto value = [](const std::string& v) { return v == "NULL" ? v : quote_literal(v); };
      driver.ok("invoke_query_console",
                {{"query", "INSERT INTO S (ordinal, col_1, col_2) VALUES (" + row[0] + ", " +
                               value(row[1]) + ", " + value(row[2]) + ")"}});
    }
  }

  // Numbered rows "r1".."rN" in col_1 and "v1".."vN" in col_2, ordinals 1..N.
  void make_numbered_sheet(int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= n; ++i) {
      rows.push_back({std::to_string(i), "r" + std::to_string(i), "v" + std::to_string(i)});
    }
    make_sheet(rows);
  }

  json export_args(const json& extra, const std::string& file = "out.csv") {
    json args = {{"filename", dir.path() + "/" + file},
                 {"table", "S"},
                 {"columns", {"col_1", "col_2"}},
                 {"limit", 0},
                 {"offset", 0}};
    for (const auto& [key, value] : extra.items()) args[key] = value;
    return args;
  }

  // Runs one export and answers the file's bytes once "emit-finish" arrived.
  std::string run_export(const json& extra, const std::string& file = "out.csv") {
    EXPECT_EQ(driver.ok("invoke_export", export_args(extra, file)), json(nullptr));
    driver.wait_event("emit-finish");
    return read_file(dir.path() + "/" + file);
  }

  int count_events(const std::string& name) const {
    int n = 0;
    for (const auto& e : driver.events()) n += e["event"] == name ? 1 : 0;
    return n;
  }

  TempDir dir;
  DriverProcess driver;
};

TEST_F(ExportTest, DefaultsWhenOptionalKeysAreAbsentOrNull) {
  make_numbered_sheet(5);
  // UTF-8 with BOM, every value quoted, CR LF, and only the page (all false).
  const std::string expected = kBom + "\"r2\",\"v2\"\r\n\"r3\",\"v3\"\r\n";
  EXPECT_EQ(run_export({{"limit", 2}, {"offset", 1}}), expected);
  EXPECT_EQ(run_export({{"limit", 2},
                        {"offset", 1},
                        {"encoding", nullptr},
                        {"lineEnding", nullptr},
                        {"quoteAll", nullptr},
                        {"bom", nullptr},
                        {"all", nullptr}}),
            expected);
  EXPECT_EQ(count_events("emit-error"), 0);
}

TEST_F(ExportTest, EncodingsAndByteOrderMark) {
  // Hiragana a, an emoji and a halfwidth katakana.
  make_sheet({{"1", "\xE3\x81\x82\xF0\x9F\x98\x80\xEF\xBD\xB1", "NULL"}});
  struct Case {
    json encoding;
    bool bom;
    std::string expected;
  };
  const std::string utf8_row = "\"\xE3\x81\x82\xF0\x9F\x98\x80\xEF\xBD\xB1\",\"\"\r\n";
  const Case cases[] = {
      {"UTF-8", true, kBom + utf8_row},
      {"UTF-8", false, utf8_row},
      {"utf-8", true, kBom + utf8_row},  // upper case decides the BOM
      {"Shift-JIS", true, "\"\x82\xA0&#128512;\xB1\",\"\"\r\n"},
      {"EUC-JP", true, "\"\xA4\xA2&#128512;\x8E\xB1\",\"\"\r\n"},
      {"Shift_JIS", true, utf8_row},  // not the exact name: UTF-8, and no BOM
      {"shift-jis", true, utf8_row},
      {"latin1", true, utf8_row},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_export({{"encoding", c.encoding}, {"bom", c.bom}, {"all", true}}), c.expected)
        << c.encoding << " bom " << c.bom;
  }
}

TEST_F(ExportTest, EveryLineEndsWithTheChosenLineEnding) {
  make_numbered_sheet(2);
  struct Case {
    json line_ending;
    std::string eol;
  };
  const Case cases[] = {
      {"\\r\\n", "\r\n"}, {"\\n", "\n"}, {"\\r", "\r"},
      {"\n", "\r\n"},  // one real line feed is not the escape text
      {"\r", "\r\n"},     {"", "\r\n"},  {"LF", "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_export({{"lineEnding", c.line_ending}, {"bom", false}, {"all", true}}),
              "\"r1\",\"v1\"" + c.eol + "\"r2\",\"v2\"" + c.eol)
        << c.line_ending;
  }
}

TEST_F(ExportTest, PageOrWholeSheet) {
  make_numbered_sheet(10);
  const auto lines = [](int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i) {
      out += "r" + std::to_string(i) + "\n";
    }
    return out;
  };
  struct Case {
    json all;
    int limit;
    int offset;
    std::string expected;
  };
  const Case cases[] = {
      {false, 3, 4, lines(5, 7)},   {false, 100, 8, lines(9, 10)},
      {false, 0, 4, lines(1, 10)},   // a limit of 0 is every row
      {true, 3, 4, lines(1, 10)},    // all ignores limit and offset
      {false, 5, 10, ""},            // past the end: nothing
      {nullptr, 2, 0, lines(1, 2)},  // all absent means the page
  };
  for (const Case& c : cases) {
    json extra = {{"columns", {"col_1"}}, {"limit", c.limit},    {"offset", c.offset},
                  {"quoteAll", false},    {"lineEnding", "\\n"}, {"bom", false}};
    if (!c.all.is_null()) extra["all"] = c.all;
    EXPECT_EQ(run_export(extra), c.expected)
        << "all " << c.all << " limit " << c.limit << " offset " << c.offset;
  }
}

TEST_F(ExportTest, SheetOrderWithoutDeletedRowsWhateverTheGridShows) {
  // Ordinals out of insertion order, a tie (broken by id), a fractional ordinal of an
  // inserted row, and a deleted row.
  make_sheet({{"3", "c", "x"},
              {"1", "a", "z"},
              {"2", "b1", "y"},
              {"2", "b2", "w"},
              {"1.5", "inserted", "v"},
              {"0.5", "deleted", "u"}});
  driver.ok("invoke_query_console",
            {{"query", "UPDATE S SET deleted_at = 1700000000 WHERE col_1 = 'deleted'"}});
  // The grid's sort and filters are not part of the export's arguments; a page follows the
  // sheet order as well.
  const json extra = {{"quoteAll", false}, {"lineEnding", "\\n"}, {"bom", false}};
  json all = extra;
  all["all"] = true;
  EXPECT_EQ(run_export(all), "a,z\ninserted,v\nb1,y\nb2,w\nc,x\n");
  json page = extra;
  page["limit"] = 2;
  page["offset"] = 2;
  EXPECT_EQ(run_export(page), "b1,y\nb2,w\n");
}

// The page as the grid shows it (sorted, filtered, paged) is given by its row ids: exactly
// those rows are written, in that order; a row deleted since is left out, and `all` still
// writes every live row whatever ids come with it.
TEST_F(ExportTest, PageGivenByIdsInTheOrderShown) {
  make_numbered_sheet(6);
  driver.ok("invoke_query_console", {{"query", "UPDATE S SET deleted_at = 1 WHERE id = 4"}});
  const json extra = {{"columns", {"col_1"}}, {"quoteAll", false}, {"lineEnding", "\\n"},
                      {"bom", false},         {"limit", 2},        {"offset", 0}};
  struct Case {
    json all;
    json ids;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {false, {5, 1, 3}, "r5\nr1\nr3\n"},
      {nullptr, {6, 4, 2}, "r6\nr2\n"},  // id 4 was deleted
      {false, json::array(), ""},
      {false, json::array({99}), ""},
      {true, json::array({5}), "r1\nr2\nr3\nr5\nr6\n"},
  };
  for (const Case& c : cases) {
    json args = extra;
    args["ids"] = c.ids;
    if (!c.all.is_null()) args["all"] = c.all;
    EXPECT_EQ(run_export(args), c.expected) << args.dump();
  }
  for (const json& bad : {json("1,2"), json::array({1.5}), json::array({"7"})}) {
    json args = export_args(extra);
    args["ids"] = bad;
    EXPECT_EQ(driver.err("invoke_export", args).rfind("invalid args `ids` for command", 0), 0u)
        << bad.dump();
  }
}

TEST_F(ExportTest, ColumnsInTheOrderGivenWithoutHeader) {
  make_sheet({{"1", "a", "NULL"}, {"2", "NULL", "b"}});
  const json base = {{"quoteAll", false}, {"lineEnding", "\\n"}, {"bom", false}, {"all", true}};
  json reordered = base;
  reordered["columns"] = {"col_2", "col_1", "col_2"};
  EXPECT_EQ(run_export(reordered), ",a,\nb,,b\n");
  json none = base;
  none["columns"] = json::array();
  EXPECT_EQ(run_export(none), "\n\n");
}

TEST_F(ExportTest, QuotingFollowsRfc4180) {
  // Guards against the backslash escape, which no CSV reader undoes, and against bare line
  // breaks and commas, which split one value over several fields or lines.
  make_sheet({{"1", "a\"b", "x,y"},
              {"2", "two\nlines", "cr\rhere"},
              {"3", "plain", "NULL"},
              {"4", "all of \",\r\n", ""}});
  const json base = {{"lineEnding", "\\r\\n"}, {"bom", false}, {"all", true}};
  json quoted = base;
  quoted["quoteAll"] = true;
  EXPECT_EQ(run_export(quoted),
            "\"a\"\"b\",\"x,y\"\r\n"
            "\"two\nlines\",\"cr\rhere\"\r\n"
            "\"plain\",\"\"\r\n"
            "\"all of \"\",\r\n\",\"\"\r\n");
  json bare = base;
  bare["quoteAll"] = false;
  EXPECT_EQ(run_export(bare),
            "\"a\"\"b\",\"x,y\"\r\n"
            "\"two\nlines\",\"cr\rhere\"\r\n"
            "plain,\r\n"
            "\"all of \"\",\r\n\",\r\n");
}

TEST_F(ExportTest, QuotedValuesReadBackByTheImportIntoTheSameCells) {
  const std::vector<std::string> values = {"a\"b", "x,y", "two\nlines", "all of \",\n"};
  make_sheet({{"1", values[0], values[1]}, {"2", values[2], values[3]}});
  run_export({{"all", true}, {"lineEnding", "\\n"}}, "round.csv");
  const json opened = driver.call("invoke_open", {{"file", dir.path() + "/round.csv"}});
  if (opened.contains("err") && opened["err"] == "not built") {
    GTEST_SKIP() << "the import is not built in this tree yet";
  }
  ASSERT_TRUE(opened.contains("ok")) << opened;
  const std::string table = opened["ok"];
  driver.wait_event("emit-open");
  const json page = driver.ok("invoke_select", {{"table", table},
                                                {"columns", {"col_1", "col_2"}},
                                                {"offset", 0},
                                                {"limit", 0},
                                                {"order", json::object()},
                                                {"filters", json::array()}});
  EXPECT_EQ(page["data"], json::array({json::array({values[0], values[1]}),
                                       json::array({values[2], values[3]})}));
}

TEST_F(ExportTest, TargetNameOfTheLongestLength) {
  // The temporary file's name must fit as well when the target's name has the longest length
  // the file system allows (255 bytes).
  make_numbered_sheet(1);
  const std::string name(255, 'n');
  EXPECT_EQ(run_export({{"bom", false}}, name), "\"r1\",\"v1\"\r\n");
  EXPECT_EQ(count_events("emit-error"), 0);
}

TEST_F(ExportTest, ExistingTargetIsReplacedOnSuccess) {
  make_numbered_sheet(1);
  dir.write("out.csv", std::string(10000, 'x'));
  EXPECT_EQ(run_export({{"limit", 5}, {"offset", 3}}), kBom);  // nothing selected: BOM only
  EXPECT_EQ(run_export({{"limit", 5}, {"offset", 3}, {"encoding", "EUC-JP"}}), "");
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST_F(ExportTest, FailureKeepsTheTargetAndFreesTheLock) {
  make_numbered_sheet(3);
  driver.ok("invoke_query_console", {{"query", "UPDATE S SET col_2 = X'00FF' WHERE ordinal = 3"}});
  struct Case {
    json extra;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {{{"table", "missing"}}, "out.csv", "no such table: missing"},
      {{{"columns", {"col_1", "col_9"}}}, "out.csv", "no such column in S: col_9"},
      {{{"columns", {"col_2"}}, {"all", true}},
       "out.csv",
       "column col_2 of row 3 holds a value that is not text"},
      {json::object(), "no-such-folder/out.csv",
       "cannot create file " + dir.path() + "/no-such-folder/out.csv: No such file or directory"},
  };
  const std::string old_content = "old content\r\n";
  for (const Case& c : cases) {
    dir.write("out.csv", old_content);
    const json args = export_args(c.extra, c.file);
    EXPECT_EQ(driver.ok("invoke_export", args), json(nullptr));
    const json error = driver.wait_event("emit-error");
    driver.wait_event("emit-finish");
    EXPECT_EQ(error["message"], c.message);
    EXPECT_EQ(error["file"], args["filename"]);
    EXPECT_EQ(error["table"], args["table"]);
    // The old file is untouched and no temporary file is left behind.
    EXPECT_EQ(read_file(dir.path() + "/out.csv"), old_content) << c.message;
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"out.csv"}) << c.message;
    // The lock is free again: a short command answers.
    EXPECT_EQ(driver.ok("invoke_query_console", {{"query", "SELECT count(*) AS n FROM S"}}),
              json::parse(R"([["3"]])"))
        << c.message;
  }
}

// A file that cannot be written to the end (here a file-size limit stands in for a full
// disk): the write error is reported, the old target stays, the partial file is removed.
TEST(ExportWriteFailure, FullDiskKeepsTheTarget) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit of a process to stand in for a full disk";
#else
  TempDir dir;
  const std::string old_content = "old content\r\n";
  dir.write("out.csv", old_content);
  // The driver inherits the limit and the ignored SIGXFSZ, so its write fails with EFBIG
  // instead of ending the process; the limit is lifted again for this test process at once.
  constexpr rlim_t kLimit = 64 * 1024;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  auto driver = std::make_unique<DriverProcess>();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  driver->ok("invoke_query_console",
             {{"query",
               "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
               "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  driver->ok("invoke_query_console",
             {{"query",
               "INSERT INTO S (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
               "i + 1 FROM n WHERE i < 20000) SELECT i, 'a longer value in row ' || i FROM n"}});
  const std::string file = dir.path() + "/out.csv";
  EXPECT_EQ(driver->ok("invoke_export", {{"filename", file},
                                         {"table", "S"},
                                         {"columns", {"col_1"}},
                                         {"limit", 0},
                                         {"offset", 0},
                                         {"all", true}}),
            json(nullptr));
  const json error = driver->wait_event("emit-error");
  driver->wait_event("emit-finish");
  EXPECT_EQ(error["message"], "cannot write file " + file + ": File too large");
  EXPECT_EQ(read_file(file), old_content);
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(driver->finish(), 0);
#endif
}

TEST_F(ExportTest, TwoExportsAtOnce) {
  constexpr int kRows = 3000;
  driver.ok("invoke_query_console",
            {{"query",
              "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
              "INTEGER DEFAULT NULL, col_1 TEXT, col_2 TEXT)"}});
  driver.ok("invoke_query_console",
            {{"query",
              "INSERT INTO S (ordinal, col_1, col_2) WITH RECURSIVE n(i) AS (SELECT 1 "
              "UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(kRows) + ") SELECT i, 'r' || i, 'あ' || i FROM n"}});
  std::string utf8;
  std::string sjis;
  for (int i = 1; i <= kRows; ++i) {
    utf8 += "\"r" + std::to_string(i) + "\",\"\xE3\x81\x82" + std::to_string(i) + "\"\r\n";
    sjis += "\"r" + std::to_string(i) + "\",\"\x82\xA0" + std::to_string(i) + "\"\r\n";
  }
  EXPECT_EQ(driver.ok("invoke_export", export_args({{"all", true}}, "one.csv")), json(nullptr));
  EXPECT_EQ(driver.ok("invoke_export",
                      export_args({{"all", true}, {"encoding", "Shift-JIS"}}, "two.csv")),
            json(nullptr));
  driver.wait_event("emit-finish");
  driver.wait_event("emit-finish");
  EXPECT_EQ(read_file(dir.path() + "/one.csv"), kBom + utf8);
  EXPECT_EQ(read_file(dir.path() + "/two.csv"), sjis);
  EXPECT_EQ(count_events("emit-error"), 0);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"one.csv", "two.csv"}));
}

}  // namespace
