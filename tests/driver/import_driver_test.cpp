// invoke_open through the command driver: files of every shape go in, the sheet table that
// comes out is read back with the SQL console, and the events are checked.
//
// Fixtures (tests/fixtures/import/): the same three lines of Japanese text written by another
// program's codecs in Shift_JIS, EUC-JP, UTF-8 with a mark and UTF-16LE/BE with marks, and an
// ASCII header over Shift_JIS rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "encoding/encoding.h"
#include "invoke/import/reader.h"
#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::read_file;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

const std::string kFixtures = std::string(GRIDLARK_SOURCE_DIR) + "/tests/fixtures/import/";

json query(DriverProcess& d, const std::string& sql) {
  return d.ok("invoke_query_console", {{"query", sql}});
}

// The sheet's text columns, in table order.
std::vector<std::string> text_columns(DriverProcess& d, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row :
       query(d, "SELECT name FROM pragma_table_info('" + table +
                    "') WHERE name GLOB 'col_[0-9]*' AND name NOT GLOB 'col_*_*'")) {
    names.push_back(row[0].get<std::string>());
  }
  return names;
}

// Every row in sheet order as "ordinal|cell|cell...", each cell as quote() writes it, so that
// NULL and an empty text differ.
std::vector<std::string> dump(DriverProcess& d, const std::string& table) {
  std::string sql = "SELECT CAST(ordinal AS INTEGER)";
  for (const auto& name : text_columns(d, table)) sql += " || '|' || quote(" + name + ")";
  sql += " FROM \"" + table + "\" ORDER BY ordinal, id";
  std::vector<std::string> rows;
  for (const auto& row : query(d, sql)) rows.push_back(row[0].get<std::string>());
  return rows;
}

// Opens `path` and waits for the sheet to be announced; answers the table name.
std::string import(DriverProcess& d, const std::string& path) {
  const json table = d.ok("invoke_open", {{"file", path}});
  EXPECT_TRUE(table.is_string());
  EXPECT_EQ(d.wait_event("emit-open"), table);
  return table.is_string() ? table.get<std::string>() : "";
}

std::size_t count_events(const DriverProcess& d, const std::string& name) {
  std::size_t n = 0;
  for (const auto& e : d.events()) n += e.value("event", "") == name ? 1u : 0u;
  return n;
}

std::string in(gridlark::encoding::Encoding e, const std::string& utf8) {
  std::string out;
  gridlark::encoding::encode(e, utf8, out);
  return out;
}

TEST(ImportDriver, FileShapes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"two lines", "a\nb", {"1|'a'", "2|'b'"}},
      {"final LF gives no extra row", "a,b\n1,2\n", {"1|'a'|'b'", "2|'1'|'2'"}},
      {"final CR LF gives no extra row", "a\r\nb\r\n", {"1|'a'", "2|'b'"}},
      {"final lone CR", "a\rb\r", {"1|'a'", "2|'b'"}},
      {"empty file", "", {}},
      {"CR CR LF", "A\r\r\nB", {"1|'A'", "2|''", "3|'B'"}},
      {"leading LF", "\nx", {"1|''", "2|'x'"}},
      {"leading CR", "\rx", {"1|''", "2|'x'"}},
      {"one byte then LF", "a\nb", {"1|'a'", "2|'b'"}},
      {"ragged rows", "a\n1,2,3\nb,c", {"1|'a'|NULL|NULL", "2|'1'|'2'|'3'", "3|'b'|'c'|''"}},
      {"doubled quotes in a wrapped field", "\"say \"\"hi\"\"\",x", {"1|'say \"hi\"'|'x'"}},
      {"quotes inside an unwrapped field stay", "ab\"c,d\"e,f", {"1|'ab\"c'|'d\"e'|'f'"}},
      {"quoted line breaks are kept as they stood",
       "1,\"a\r\nb\nc\rd\",2\n3,x,y\n",
       {"4|'1'|'a\r\nb\nc\rd'|'2'", "5|'3'|'x'|'y'"}},
      {"a quote open at the end of the file opens nothing",
       "1,\"open\nrest",
       {"1|'1'|'\"open'", "2|'rest'|''"}},
  };
  TempDir dir;
  DriverProcess d;
  for (const auto& c : cases) {
    const std::string table = import(d, dir.write("f.csv", c.bytes));
    EXPECT_EQ(dump(d, table), c.rows) << c.what;
  }
  EXPECT_EQ(count_events(d, "emit-error"), 0u);
}

// A quote opens a quoted part only at the start of a field; a stray one elsewhere is kept as
// it stands and merges nothing. A quote at a field's start that nothing closes before the end
// of the file opens nothing either: it stays in its field and every line after it is a row.
TEST(ImportDriver, StrayAndUnclosedQuotes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"a stray quote in a field",
       "name,size\n5\" floppy,12\nother,3\nlast,4\n",
       {"1|'name'|'size'", "2|'5\" floppy'|'12'", "3|'other'|'3'", "4|'last'|'4'"}},
      {"a stray quote at the end of a field", "a\",b\nc,d\"\n", {"1|'a\"'|'b'", "2|'c'|'d\"'"}},
      {"after a blank", "x, \"y\nz\n", {"1|'x'|' \"y'", "2|'z'|''"}},
      {"unclosed, final LF", "1,\"open\nrest\n", {"1|'1'|'\"open'", "2|'rest'|''"}},
      {"unclosed, final CR LF", "1,\"open\r\nrest\r\n", {"1|'1'|'\"open'", "2|'rest'|''"}},
      {"unclosed, final lone CR", "1,\"open\rrest\r", {"1|'1'|'\"open'", "2|'rest'|''"}},
      {"unclosed, without final break",
       "a,b\n\"x,y\n\nz,w",
       {"1|'a'|'b'", "2|'\"x'|'y'", "3|''|''", "4|'z'|'w'"}},
      {"unclosed after a closed multi-line field",
       "1,\"p\nq\",\"r\ns,t\n",
       {"2|'1'|'p\nq'|'\"r'", "3|'s'|'t'|''"}},
  };
  TempDir dir;
  DriverProcess d;
  for (const auto& c : cases) {
    const std::string table = import(d, dir.write("q.csv", c.bytes));
    EXPECT_EQ(dump(d, table), c.rows) << c.what;
  }
  EXPECT_EQ(count_events(d, "emit-error"), 0u);
}

// The shape from the field: an unclosed quote on line 2 of 20,000 lines gives 20,000 rows, the
// quote kept in its cell; also in a file that is not UTF-8, whose record text was decoded.
TEST(ImportDriver, AnUnclosedQuoteMergesNothing) {
  TempDir dir;
  DriverProcess d;
  for (const auto e :
       {gridlark::encoding::Encoding::Utf8, gridlark::encoding::Encoding::ShiftJis}) {
    std::string text = "番号,名前\n1,\"unterminated 東京\n";
    for (int i = 3; i <= 20000; ++i) text += std::to_string(i) + ",名前" + std::to_string(i) + "\n";
    const std::string table = import(d, dir.write("unclosed.csv", in(e, text)));
    EXPECT_EQ(scalar(d,
                     "SELECT count(*) || ' ' || max(ordinal) || ' ' || count(DISTINCT ordinal) "
                     "FROM " +
                         table),
              "20000 20000.0 20000");
    EXPECT_EQ(query(d, "SELECT col_1, col_2 FROM " + table +
                           " WHERE ordinal IN (2, 3, 20000) "
                           "ORDER BY ordinal"),
              json::parse(R"([["1","\"unterminated 東京"],["3","名前3"],["20000","名前20000"]])"));
  }
  EXPECT_EQ(count_events(d, "emit-error"), 0u);
}

TEST(ImportDriver, MissingPathIsCreatedFromTheTemplate) {
  TempDir dir;
  DriverProcess d;
  const std::string path = dir.path() + "/new.csv";
  const std::string table = import(d, path);
  EXPECT_EQ(read_file(path), ",,,,\n,,,,\n,,,,\n,,,,");
  EXPECT_EQ(read_file(path).size(), 19u);
  const std::string empty5 = "|''|''|''|''|''";
  EXPECT_EQ(dump(d, table),
            (std::vector<std::string>{"1" + empty5, "2" + empty5, "3" + empty5, "4" + empty5}));
}

TEST(ImportDriver, Encodings) {
  const std::vector<std::string> japanese = {"1|'商品コード'|'商品名'|'価格'",
                                             "2|'A-001'|'りんご, 青森産'|'120'",
                                             "3|'A-002'|'ｶﾀｶﾅ商品'|'2024-01-31'"};
  DriverProcess d;
  for (const char* name :
       {"shift_jis.csv", "euc_jp.csv", "utf8_bom.csv", "utf16le_bom.csv", "utf16be_bom.csv"}) {
    const std::string table = import(d, kFixtures + name);
    EXPECT_EQ(dump(d, table), japanese) << name;
  }
  // Without a mark: UTF-8 is read as UTF-8; UTF-16 is framed and decoded as bytes, each code
  // unit's zero byte staying a character of its own.
  TempDir dir;
  std::string utf8 = read_file(kFixtures + "utf8_bom.csv").substr(3);
  EXPECT_EQ(dump(d, import(d, dir.write("u8.csv", utf8))), japanese);
  const std::string utf16 = std::string("a\0,\0b\0\n\0", 8);
  const std::string u16 = import(d, dir.write("u16.csv", utf16));
  EXPECT_EQ(query(d, "SELECT hex(col_1), hex(col_2) FROM " + u16 + " ORDER BY id"),
            json::parse(R"([["6100","006200"],["00",""]])"));
  // An ASCII header over Shift_JIS rows is read as Shift_JIS, not as UTF-8 with U+FFFD.
  EXPECT_EQ(dump(d, import(d, kFixtures + "ascii_header_shift_jis.csv")),
            (std::vector<std::string>{"1|'code'|'name'|'price'", "2|'B-1'|'東京都'|'1'",
                                      "3|'B-2'|'大阪府'|'2'"}));
  // A UTF-8 first line longer than the sample, cut inside a character at byte 2,048.
  const std::string long_first = std::string(2047, 'a') + "あ,い\nう";
  EXPECT_EQ(dump(d, import(d, dir.write("long.csv", long_first))),
            (std::vector<std::string>{"1|'" + std::string(2047, 'a') + "あ'|'い'", "2|'う'|''"}));
  // One stray byte after an ASCII first line does not decide for the whole file: the UTF-8
  // rows around it stay UTF-8 and the byte alone becomes U+FFFD.
  const std::string stray = "id,name\n1,caf\xE9\n2,日本語テキスト\n";
  EXPECT_EQ(
      dump(d, import(d, dir.write("stray.csv", stray))),
      (std::vector<std::string>{"1|'id'|'name'", "2|'1'|'caf\uFFFD'", "3|'2'|'日本語テキスト'"}));
  // EUC-JP katakana words, which read as Shift_JIS without an error.
  const std::string euc = in(gridlark::encoding::Encoding::EucJp, "コード,データ\nテスト");
  EXPECT_EQ(dump(d, import(d, dir.write("euc.csv", euc))),
            (std::vector<std::string>{"1|'コード'|'データ'", "2|'テスト'|''"}));
}

// The encoding is decided by all the non-ASCII text of the first chunk that holds any, whatever
// the first line holds; a mark decides alone.
TEST(ImportDriver, EncodingDecidedByTheFirstNonAsciiChunk) {
  using gridlark::encoding::Encoding;
  TempDir dir;
  DriverProcess d;
  // One invalid byte in a UTF-8 first line: the byte alone becomes U+FFFD.
  EXPECT_EQ(dump(d, import(d, dir.write("bad_first.csv", "名前\xFF,値\n東京,1\n大阪,2\n"))),
            (std::vector<std::string>{"1|'名前\uFFFD'|'値'", "2|'東京'|'1'", "3|'大阪'|'2'"}));

  // A first chunk of nothing but ASCII decides nothing: the first chunk with Japanese text does.
  const std::size_t chunk = gridlark::kImportReadSize;
  std::string ascii = "id,name\n";
  int lines = 1;
  while (ascii.size() < chunk + 100) {
    ascii += std::to_string(++lines) + ",plain\n";
  }
  const std::string japanese = "東京都,大阪府\n名古屋市,ｶﾀｶﾅ\n";
  const std::vector<std::string> japanese_rows = {std::to_string(lines + 1) + "|'東京都'|'大阪府'",
                                                  std::to_string(lines + 2) + "|'名古屋市'|'ｶﾀｶﾅ'"};
  const auto last_rows = [&](const std::string& table) {
    const auto rows = dump(d, table);
    return std::vector<std::string>(rows.end() - 2, rows.end());
  };
  for (const Encoding e : {Encoding::ShiftJis, Encoding::EucJp, Encoding::Utf8}) {
    const std::string table = import(d, dir.write("late.csv", ascii + in(e, japanese)));
    EXPECT_EQ(last_rows(table), japanese_rows) << static_cast<int>(e);
    EXPECT_EQ(scalar(d, "SELECT count(*) FROM " + table), std::to_string(lines + 2));
  }

  // The line that holds the first Japanese text began in the ASCII chunk before, inside a
  // quoted field: its ASCII part read before the decision joins the rest unchanged.
  {
    std::string bytes = ascii.substr(0, chunk - 20);
    bytes.resize(bytes.rfind('\n') + 1);
    const int before = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    bytes +=
        "x,\"open " + std::string(30, 'a') + "\n" + in(Encoding::ShiftJis, "東京都\",大阪府\n");
    const std::string table = import(d, dir.write("across.csv", bytes));
    EXPECT_EQ(last_rows(table).back(), std::to_string(before + 2) + "|'x'|'open " +
                                           std::string(30, 'a') + "\n東京都'|'大阪府'");
  }

  // A mark keeps its decision: Shift_JIS text after a UTF-8 mark is not UTF-8 and becomes
  // U+FFFD, however late it comes.
  {
    const std::string table =
        import(d, dir.write("marked.csv", "\xEF\xBB\xBF" + ascii + in(Encoding::ShiftJis, "東\n")));
    const auto rows = dump(d, table);
    EXPECT_EQ(rows.front(), "1|'id'|'name'");
    EXPECT_EQ(rows.back(), std::to_string(lines + 1) + "|'\uFFFD\uFFFD'|''");
  }
}

TEST(ImportDriver, TypedColumns) {
  TempDir dir;
  DriverProcess d;
  const std::string table =
      import(d, dir.write("t.csv",
                          "-12.50,2024-01-31 23:59:59,007,+1, 2024-01-31 ,1969-12-31 23:59:59,"
                          "2024-02-30,\n"));
  std::string sql = "SELECT ";
  for (int n = 1; n <= 8; ++n) {
    sql += std::string(n > 1 ? " || '|' || " : "") + "quote(col_" + std::to_string(n) +
           "_real) || ',' || quote(col_" + std::to_string(n) + "_date)";
  }
  EXPECT_EQ(scalar(d, sql + " FROM " + table),
            "-12.5,NULL|NULL,1706745599|7.0,NULL|NULL,NULL|NULL,1706659200|NULL,-1|NULL,NULL|"
            "NULL,NULL");
  // The indexes: base ones with the table, then every number and every date column.
  const json indexes =
      query(d, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + table +
                   "' ORDER BY rowid");
  ASSERT_EQ(indexes.size(), 3u + 16u);
  EXPECT_EQ(indexes[3][0], "index_" + table + "_col_1_real");
  EXPECT_EQ(indexes[10][0], "index_" + table + "_col_8_real");
  EXPECT_EQ(indexes[11][0], "index_" + table + "_col_1_date");
}

TEST(ImportDriver, ChunkBoundaries) {
  TempDir dir;
  DriverProcess d;
  const std::size_t chunk = gridlark::kImportReadSize;
  // CR LF split between the first two chunks: one break, no empty line.
  {
    const std::string bytes = std::string(chunk - 1, 'a') + "\r\nb";
    const std::string table = import(d, dir.write("split.csv", bytes));
    EXPECT_EQ(query(d, "SELECT ordinal, length(col_1) FROM " + table),
              json::parse(R"([["1","1048575"],["2","1"]])"));
  }
  for (const bool little : {true, false}) {
    const auto unit = [&](char c) { return little ? std::string{c, '\0'} : std::string{'\0', c}; };
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    while (bytes.size() < chunk - 2) bytes += unit('a');
    bytes += unit('\r');  // the last unit of the first chunk
    bytes += unit('\n') + unit('b');
    ASSERT_EQ(bytes.size(), chunk + 4);
    const std::string table = import(d, dir.write("split16.csv", bytes));
    EXPECT_EQ(query(d, "SELECT ordinal, length(col_1) FROM " + table),
              json::parse(R"([["1","524286"],["2","1"]])"))
        << (little ? "UTF-16LE" : "UTF-16BE");
  }
  // Only the first chunk decides the framing: a later one that begins with FF FE in a file of
  // ASCII is text like the rest (two undecodable bytes), not the start of UTF-16LE framing.
  {
    const std::string bytes = "x\n" + std::string(chunk - 3, 'a') + "\n\xFF\xFEy\nz";
    const std::string table = import(d, dir.write("later.csv", bytes));
    EXPECT_EQ(query(d, "SELECT ordinal, length(col_1) FROM " + table + " ORDER BY id"),
              json::parse(R"([["1","1"],["2","1048573"],["3","3"],["4","1"]])"));
    EXPECT_EQ(scalar(d, "SELECT col_1 FROM " + table + " WHERE ordinal = 3"),
              "\xEF\xBF\xBD\xEF\xBF\xBDy");
  }
  // A line longer than a chunk is handed over whole.
  {
    const std::string bytes = "x\n" + std::string(3 * chunk + 5, 'L') + ",end\ny";
    const std::string table = import(d, dir.write("long.csv", bytes));
    EXPECT_EQ(query(d, "SELECT ordinal, length(col_1), col_2 FROM " + table),
              json::parse(R"([["1","1",""],["2","3145733","end"],["3","1",""]])"));
  }
}

TEST(ImportDriver, BatchesAndAWiderLineInTheMiddle) {
  TempDir dir;
  DriverProcess d;
  std::string bytes;
  for (int i = 1; i <= 2500; ++i) {
    bytes += i == 1500 ? "w,x,y,z\n" : std::to_string(i) + ",v\n";
  }
  const std::string table = import(d, dir.write("batches.csv", bytes));
  EXPECT_EQ(count_events(d, "emit-first"), 1u);
  // "emit-first" came before "emit-open".
  ASSERT_GE(d.events().size(), 2u);
  EXPECT_EQ(d.events()[0]["event"], "emit-first");
  EXPECT_EQ(
      scalar(d, "SELECT count(*) || ',' || min(ordinal) || ',' || max(ordinal) FROM " + table),
      "2500,1.0,2500.0");
  EXPECT_EQ(query(d, "SELECT ordinal, typeof(col_3), typeof(col_4) FROM " + table +
                         " WHERE ordinal IN (1499, 1500, 1501, 2500) ORDER BY ordinal"),
            json::parse(R"([["1499","null","null"],["1500","text","text"],)"
                        R"(["1501","text","text"],["2500","text","text"]])"));
  EXPECT_EQ(scalar(d, "SELECT col_4 || '/' || col_3 FROM " + table + " WHERE ordinal = 1501"), "/");
}

TEST(ImportDriver, TwoImportsAtOnce) {
  TempDir dir;
  DriverProcess d;
  std::string a;
  std::string b;
  for (int i = 1; i <= 3000; ++i) {
    a += "a" + std::to_string(i) + "\n";
    b += "b" + std::to_string(i) + ",x,y\n";
  }
  const std::string ta = d.ok("invoke_open", {{"file", dir.write("a.csv", a)}}).get<std::string>();
  const std::string tb = d.ok("invoke_open", {{"file", dir.write("b.csv", b)}}).get<std::string>();
  ASSERT_NE(ta, tb);
  const json first = d.wait_event("emit-open");
  const json second = d.wait_event("emit-open");
  EXPECT_EQ((std::set<std::string>{first.get<std::string>(), second.get<std::string>()}),
            (std::set<std::string>{ta, tb}));
  EXPECT_EQ(count_events(d, "emit-first"), 2u);
  EXPECT_EQ(scalar(d, "SELECT count(*) || ' ' || max(col_1) FROM " + ta + " WHERE col_1 GLOB 'a*'"),
            "3000 a999");
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM " + tb + " WHERE col_1 GLOB 'b*' AND col_3 = 'y'"),
            "3000");
}

// Each failure: "emit-error" with the table, the file and the reason, then "emit-open"; the rows
// stored before the failure stay and the connection is free for the next command.
TEST(ImportDriver, FailuresAreReportedAndNothingWaits) {
  TempDir dir;
  DriverProcess d;
  struct Case {
    const char* what;
    std::string path;
    std::string message_part;
    std::string rows;
  };
  std::string wide = "a,b\nc,d\n" + std::string(665, ',') + "\nnot,read\n";
  std::filesystem::create_directory(dir.path() + "/folder");
  // Two rows, then a line without end: a sparse file, so the test writes almost nothing.
  const std::string endless = dir.write("endless.csv", "a,b\nc,d\n");
  ASSERT_EQ(truncate(endless.c_str(), gridlark::kMaxImportLineBytes + 4096), 0);
  const Case cases[] = {
      {"missing folder", dir.path() + "/no/such/dir.csv", "cannot create", "0"},
      {"a folder", dir.path() + "/folder", "cannot read", "0"},
      {"too many fields", dir.write("wide.csv", wide), "line 3 has 666 fields", "2"},
      {"a line without end", endless, "line 3 is longer than 256 MiB", "2"},
#ifdef _WIN32
      // Windows has no device without end; its null device is no regular file either.
      {"a device", "NUL", "not a regular file", "0"},
#else
      {"a device without end", "/dev/zero", "not a regular file", "0"},
#endif
  };
  for (const auto& c : cases) {
    const std::string table = d.ok("invoke_open", {{"file", c.path}}).get<std::string>();
    const json error = d.wait_event("emit-error");
    EXPECT_EQ(error["table"], table) << c.what;
    EXPECT_EQ(error["file"], c.path) << c.what;
    EXPECT_NE(error["message"].get<std::string>().find(c.message_part), std::string::npos)
        << c.what << ": " << error["message"];
    EXPECT_EQ(d.wait_event("emit-open"), table) << c.what;
    EXPECT_EQ(scalar(d, "SELECT count(*) FROM " + table), c.rows) << c.what;
  }
}

// The file is several read chunks long, and the parser waits for the inserter once a few
// batches are queued, so when the first batch is stored most of the file is still to come.
TEST(ImportDriver, RemovingTheSheetWhileItLoadsEndsTheImport) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 400000; ++i) lines += "row," + std::to_string(i) + ",padding text\n";
  const std::string file = dir.write("long.csv", lines);
  DriverProcess d;
  const std::string table = d.ok("invoke_open", {{"file", file}}).get<std::string>();
  d.wait_event("emit-first");
  EXPECT_EQ(query(d, "DROP TABLE " + table), json::array());
  const json error = d.wait_event("emit-error");
  EXPECT_EQ(error["table"], table);
  EXPECT_NE(error["message"].get<std::string>().find("no such table"), std::string::npos)
      << error["message"];
  EXPECT_EQ(d.wait_event("emit-open"), table);
  EXPECT_EQ(scalar(d, "SELECT 1"), "1");
  EXPECT_EQ(count_events(d, "emit-error"), 1u);
}

}  // namespace
