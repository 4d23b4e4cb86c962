// Files through the real driver as the user names and fills them: names outside ASCII (which a
// narrow file call would read in the system's code page, naming another file), bytes that a
// text-mode file would change (CR LF inside a quoted field, the 0x1A byte, here also inside a
// UTF-16 character), an export over an existing file, and the disk-space check of a new sheet
// in a database file whose path is not ASCII.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::folder_entries;
using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

json rows_of(DriverProcess& d, const std::string& table) {
  return d.ok("invoke_query_console",
              {{"query", "SELECT col_1, col_2 FROM \"" + table + "\" ORDER BY ordinal"}});
}

std::string utf16le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(FileNamesAndBytes, ImportReadsTheNamedFileByteForByte) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::vector<std::vector<json>> rows;
  };
  const Case cases[] = {
      {"a name outside ASCII", "日本語.csv", "あ,1\r\nい,2\r\n", {{"あ", "1"}, {"い", "2"}}},
      {"CR LF inside a quoted field",
       "quoted.csv",
       "\"a\r\nb\",c\r\nd,e\r\n",
       {{"a\r\nb", "c"}, {"d", "e"}}},
      {"a 0x1A byte",
       "sub.csv",
       "a\x1a"
       "b,1\r\nc,2\r\n",
       {{"a\x1a"
         "b",
         "1"},
        {"c", "2"}}},
      {"UTF-16LE with U+7D1A, whose low byte is 0x1A",
       "utf16.csv",
       utf16le(u"級,1\r\nx,2\r\ny,3\r\n"),
       {{"級", "1"}, {"x", "2"}, {"y", "3"}}},
      {"CR CR LF: an empty line between two",
       "crcrlf.csv",
       "a,1\r\r\nb,2\n",
       {{"a", "1"}, {"", ""}, {"b", "2"}}},
  };
  TempDir dir;
  DriverProcess d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write(c.name, c.bytes);
    const std::string table = d.ok("invoke_open", {{"file", path}}).get<std::string>();
    EXPECT_EQ(d.wait_event("emit-open"), table);
    EXPECT_EQ(rows_of(d, table), json(c.rows));
    // The file was read, not a new one made beside it, and it is as it was.
    EXPECT_EQ(read_file(path), c.bytes);
  }
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(folder_entries(dir.path()), names);
  for (const json& event : d.events()) EXPECT_NE(event["event"], "emit-error") << event.dump();
  EXPECT_EQ(d.finish(), 0);
}

// Exports S (`rows` rows "r1", "r2", …) to `target`; answers the message of "emit-error", or
// "" when the export succeeded.
std::string export_rows(DriverProcess& d, const std::string& target, int rows,
                        const std::string& line_ending) {
  EXPECT_EQ(d.ok("invoke_export", {{"filename", target},
                                   {"table", "S"},
                                   {"columns", {"col_1"}},
                                   {"limit", rows},
                                   {"offset", 0},
                                   {"all", false},
                                   {"bom", false},
                                   {"quoteAll", false},
                                   {"lineEnding", line_ending}}),
            nullptr);
  d.wait_event("emit-finish");
  for (const json& event : d.events()) {
    if (event["event"] == "emit-error" && event["payload"]["file"] == target) {
      const std::string message = event["payload"]["message"];
      d.wait_event("emit-error");
      return message;
    }
  }
  return "";
}

// Each export replaces what the one before wrote under the same name outside ASCII, with its
// line endings as chosen and nothing left beside the file.
TEST(FileNamesAndBytes, ExportsReplaceTheNamedFile) {
  TempDir dir;
  DriverProcess d;
  d.ok("invoke_query_console",
       {{"query",
         "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
         "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  d.ok("invoke_query_console",
       {{"query", "INSERT INTO S (ordinal, col_1) VALUES (1, 'r1'), (2, 'r2'), (3, 'r3')"}});
  const std::string target = dir.path() + "/書き出し.csv";
  struct Case {
    int rows;
    std::string line_ending;
    std::string bytes;
  };
  const Case cases[] = {
      {3, "\\n", "r1\nr2\nr3\n"},
      {2, "\\r\\n", "r1\r\nr2\r\n"},
      {1, "\\r", "r1\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(export_rows(d, target, c.rows, c.line_ending), "");
    EXPECT_EQ(read_file(target), c.bytes);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"書き出し.csv"});
  }
  EXPECT_EQ(d.finish(), 0);
}

// With the database in a file, a new sheet is measured against the free space of that file's
// disk, which is found through the file's own path.
TEST(FileNamesAndBytes, NewSheetRoomIsCheckedAtADatabasePathOutsideAscii) {
  TempDir dir;
  const std::string folder = dir.path() + "/作業";
  ASSERT_TRUE(std::filesystem::create_directory(gridlark::native_path(folder)));
  DriverProcess d;
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", folder + "/データ.sqlite"}}), nullptr);
  const std::string refused =
      d.err("invoke_create_sheet", {{"column", 665}, {"record", 4294967295u}});
  EXPECT_TRUE(refused.ends_with(" free on the disk of the database file")) << refused;
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"データ.sqlite"});
  EXPECT_EQ(d.finish(), 0);
  EXPECT_TRUE(d.events().empty());
}

}  // namespace
