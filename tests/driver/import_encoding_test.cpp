// The encoding decision through invoke_open: files as people write them come back cell for
// cell as their author wrote them, and so do the three files that the old decision, which
// counted errors alone, garbled beyond recovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "support/driver_process.h"
#include "support/japanese_files.h"

namespace {

using gridlark::encoding::Encoding;
using gridlark::test::DriverProcess;
using gridlark::test::encoded;
using gridlark::test::TempDir;
using nlohmann::json;

// Opens `path`, waits for the sheet, and answers its rows in sheet order, each the texts of its
// `width` first columns (an empty text for a column that the row's line did not reach).
std::vector<std::vector<std::string>> imported(DriverProcess& d, const std::string& path,
                                               std::size_t width) {
  const json table = d.ok("invoke_open", {{"file", path}});
  EXPECT_EQ(d.wait_event("emit-open"), table);
  std::string sql = "SELECT ''";
  for (std::size_t n = 1; n <= width; ++n) sql += ", ifnull(col_" + std::to_string(n) + ", '')";
  sql += " FROM \"" + table.get<std::string>() + "\" ORDER BY ordinal, id";
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : d.ok("invoke_query_console", {{"query", sql}})) {
    std::vector<std::string> cells;
    for (std::size_t n = 1; n <= width; ++n) cells.push_back(row[n].get<std::string>());
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The expected rows: every line's cells, filled with empty texts to the widest line.
std::vector<std::vector<std::string>> padded(std::vector<std::vector<std::string>> lines,
                                             std::size_t& width) {
  width = 0;
  for (const auto& cells : lines) width = std::max(width, cells.size());
  for (auto& cells : lines) cells.resize(width);
  return lines;
}

TEST(ImportEncoding, FilesReadAsTheirAuthorsWroteThem) {
  TempDir dir;
  DriverProcess d;
  for (const auto& file : gridlark::test::japanese_files()) {
    std::size_t width = 0;
    const auto expected = padded(file.cells, width);
    EXPECT_EQ(imported(d, dir.write("file.csv", file.bytes), width), expected) << file.what;
  }
}

TEST(ImportEncoding, FilesThatWereMisread) {
  TempDir dir;
  DriverProcess d;
  // A small UTF-8 file with a © written by another program at the end of its second line.
  EXPECT_EQ(imported(d, dir.write("stray.csv", "氏名,住所\n山田,東京都\xA9"), 2),
            (std::vector<std::vector<std::string>>{{"氏名", "住所"}, {"山田", "東京都\uFFFD"}}));
  // A Shift_JIS file of names in half-width katakana.
  const std::string katakana =
      encoded(Encoding::ShiftJis,
              "id,name,amount\r\n1,ｶﾌﾞｼｷｶﾞｲｼｬ,1000\r\n2,ﾔﾏﾀﾞ ｼﾞﾛｳ,2500\r\n3,ｽｽﾞｷ ｹﾝｼﾞ,300\r\n");
  EXPECT_EQ(imported(d, dir.write("katakana.csv", katakana), 3),
            (std::vector<std::vector<std::string>>{{"id", "name", "amount"},
                                                   {"1", "ｶﾌﾞｼｷｶﾞｲｼｬ", "1000"},
                                                   {"2", "ﾔﾏﾀﾞ ｼﾞﾛｳ", "2500"},
                                                   {"3", "ｽｽﾞｷ ｹﾝｼﾞ", "300"}}));
  // An EUC-JP line that begins with the bytes of a UTF-8 mark, as the first line of the file
  // and as a later one.
  const std::string euc = encoded(Encoding::EucJp, "鏤心彫骨,東京都\n");
  const std::vector<std::string> cells = {"鏤心彫骨", "東京都"};
  EXPECT_EQ(imported(d, dir.write("first.csv", euc), 2),
            (std::vector<std::vector<std::string>>{cells}));
  const std::string later = encoded(Encoding::EucJp, "氏名,住所\n") + euc;
  EXPECT_EQ(imported(d, dir.write("later.csv", later), 2),
            (std::vector<std::vector<std::string>>{{"氏名", "住所"}, cells}));
  // A real mark on a later line, as files joined end to end carry it, still decides that line.
  const std::string joined =
      encoded(Encoding::EucJp, "氏名,住所\n佐藤花子,大阪府大阪市北区梅田\n") +
      "\xEF\xBB\xBF"
      "山田,東京都\n";
  EXPECT_EQ(imported(d, dir.write("joined.csv", joined), 2),
            (std::vector<std::vector<std::string>>{
                {"氏名", "住所"}, {"佐藤花子", "大阪府大阪市北区梅田"}, {"山田", "東京都"}}));
}

}  // namespace
