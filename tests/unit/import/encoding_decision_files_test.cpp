// The encoding decision over files as people write them: ordinary Japanese text, names in
// half-width katakana (as bank and legacy systems write them), cells of nothing but kanji,
// files of one or two cells, long files, and each of them with a byte or a few written by
// another program (a Latin-1 ©, é or ÿ) in the first line or a later one. Each must be read in
// the encoding that its author wrote, and the text must come back as written but for the
// stray bytes themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "invoke/import/encoding_detection.h"

namespace {

using gridlark::decide_encoding;
using gridlark::encoding::Encoding;

std::string in(Encoding e, const std::string& utf8) {
  std::string out;
  gridlark::encoding::encode(e, utf8, out);
  return out;
}

std::string name_of(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::ShiftJis:
      return "Shift_JIS";
    case Encoding::EucJp:
      return "EUC-JP";
    default:
      return "UTF-16";
  }
}

// A file's lines in UTF-8; the test writes them in each encoding.
struct Shape {
  const char* what;
  std::vector<std::string> lines;
};

std::vector<std::string> long_file() {
  const std::vector<std::string> names = {"山田太郎", "佐藤花子", "鈴木一郎", "高橋美咲",
                                          "田中健二"};
  const std::vector<std::string> places = {"東京都千代田区丸の内", "大阪府大阪市北区梅田",
                                           "愛知県名古屋市中村区", "北海道札幌市中央区",
                                           "福岡県福岡市博多区"};
  const std::vector<std::string> kana = {"ﾔﾏﾀﾞ ﾀﾛｳ", "ｻﾄｳ ﾊﾅｺ", "ｽｽﾞｷ ｲﾁﾛｳ", "ﾀｶﾊｼ ﾐｻｷ",
                                         "ﾀﾅｶ ｹﾝｼﾞ"};
  std::vector<std::string> lines = {"番号,氏名,住所,カナ,金額,登録日"};
  for (int i = 0; i < 600; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % names.size();
    const std::size_t p = static_cast<std::size_t>(i / 5) % places.size();
    lines.push_back(std::to_string(i + 1) + "," + names[k] + "," + places[p] + std::to_string(i) +
                    "-1," + kana[k] + "," + std::to_string(1000 + i * 7) + ",2024-01-31");
  }
  return lines;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"ordinary text",
       {"氏名,住所,電話番号,備考", "山田太郎,東京都千代田区丸の内1-1,03-1234-5678,お得意様です。",
        "佐藤花子,大阪府大阪市北区梅田2-2,06-9876-5432,「至急」連絡のこと"}},
      {"ordinary text under an ASCII header",
       {"id,name,memo", "1,りんご,青森県産のふじりんご", "2,みかん,愛媛県産"}},
      {"katakana words", {"コード,データ", "テスト,サンプル", "ファイル,メニュー"}},
      {"only half-width katakana",
       {"id,name,amount", "1,ｶﾌﾞｼｷｶﾞｲｼｬ,1000", "2,ﾔﾏﾀﾞ ｼﾞﾛｳ,2500", "3,ｽｽﾞｷ ｹﾝｼﾞ,300"}},
      {"only half-width katakana, no ASCII around", {"ｶﾅ,ﾒｲｷﾞ", "ﾄｳｷｮｳﾄ,ﾁﾖﾀﾞｸ", "ｵｵｻｶﾌ,ｷﾀｸ"}},
      {"only kanji", {"東京都,大阪府,京都府", "山田,佐藤,鈴木", "営業部,経理部,総務部"}},
      {"kanji of level 2 among level 1", {"鏤心彫骨,東京都", "嶋田,髙橋,渡邊"}},
      {"one cell", {"東京"}},
      {"one cell of kana", {"テスト"}},
      {"two cells", {"氏名,住所"}},
      {"two cells on two lines", {"山田", "東京都"}},
      {"full-width forms and symbols", {"ＡＢＣ,１２３,※注意", "①,②,㈱"}},
      {"a long file", long_file()},
  };
  return all;
}

// Where stray bytes go: nowhere, at the end of the first line's first cell, at the end of a
// later line's first cell, or three of them in several lines.
enum class Stray { none, first_line, later_line, a_few };

std::string with_stray(Stray stray, std::size_t index, const std::string& line) {
  const auto at_first_cell_end = [&](const std::string& bytes) {
    const std::size_t comma = line.find(',');
    std::string out = line;
    out.insert(comma == std::string::npos ? out.size() : comma, bytes);
    return out;
  };
  switch (stray) {
    case Stray::none:
      return line;
    case Stray::first_line:
      return index == 0 ? at_first_cell_end("\xA9") : line;
    case Stray::later_line:
      return index == 1 ? at_first_cell_end("\xA9") : line;
    case Stray::a_few:
      if (index == 0) return at_first_cell_end("\xE9");
      if (index == 1) return at_first_cell_end("\xA9");
      if (index == 2) return at_first_cell_end("\xFF");
      return line;
  }
  return line;
}

// Each shape in each encoding, with each placement of stray bytes (a file of one line has no
// later line).
TEST(EncodingDecisionFiles, EveryFileReadsInItsAuthorsEncoding) {
  for (const Shape& shape : shapes()) {
    for (const Encoding e : {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp}) {
      for (const Stray stray : {Stray::none, Stray::first_line, Stray::later_line, Stray::a_few}) {
        if (stray == Stray::later_line && shape.lines.size() < 2) continue;
        std::string file;
        for (std::size_t i = 0; i < shape.lines.size(); ++i) {
          file += with_stray(stray, i, in(e, shape.lines[i])) + "\r\n";
        }
        EXPECT_EQ(name_of(decide_encoding(file).encoding), name_of(e))
            << shape.what << ", stray bytes " << static_cast<int>(stray);
      }
    }
  }
}

// The three files that came back garbled from the old decision, which counted errors alone.
TEST(EncodingDecisionFiles, FilesThatWereMisread) {
  // One © after UTF-8 text: the UTF-8 bytes read as Shift_JIS without an error, but the
  // structure of UTF-8 outweighs the one stray byte.
  EXPECT_EQ(name_of(decide_encoding("氏名,住所\n山田,東京都\xA9\n").encoding), "UTF-8");
  // Half-width katakana read as EUC-JP without an error too, as runs of rare kanji.
  const std::string katakana = in(Encoding::ShiftJis,
                                  "id,name,amount\r\n1,ｶﾌﾞｼｷｶﾞｲｼｬ,1000\r\n2,ﾔﾏﾀﾞ ｼﾞﾛｳ,2500\r\n"
                                  "3,ｽｽﾞｷ ｹﾝｼﾞ,300\r\n");
  EXPECT_EQ(name_of(decide_encoding(katakana).encoding), "Shift_JIS");
  // EUC-JP text that begins with the bytes of a UTF-8 mark (鏤 is EF BB, 心 BF B4).
  const std::string marked = in(Encoding::EucJp, "鏤心彫骨,東京都\n");
  EXPECT_EQ(decide_encoding(marked), (gridlark::EncodingDecision{Encoding::EucJp, 0}));
  // A real mark over UTF-8 text with a stray byte still decides, and is removed.
  EXPECT_EQ(decide_encoding("\xEF\xBB\xBF"
                            "氏名\xA9,住所\n"),
            (gridlark::EncodingDecision{Encoding::Utf8, 3}));
}

// A later line that begins with a mark decides for itself only when the rest of it reads after
// the mark; a line of the file's own encoding that merely begins with the mark's bytes keeps
// the file's encoding.
TEST(EncodingDecisionFiles, MarksOnLaterLines) {
  using gridlark::EncodingDecision;
  using gridlark::line_encoding;
  const std::string euc_line = in(Encoding::EucJp, "鏤心彫骨,東京都");
  ASSERT_TRUE(euc_line.starts_with("\xEF\xBB\xBF"));
  struct Case {
    const char* what;
    Encoding file;
    std::string line;
    EncodingDecision decision;
  };
  const Case cases[] = {
      {"EUC-JP text that begins like a mark", Encoding::EucJp, euc_line, {Encoding::EucJp, 0}},
      {"a joined UTF-8 part",
       Encoding::EucJp,
       "\xEF\xBB\xBF"
       "東京都,大阪府",
       {Encoding::Utf8, 3}},
      {"a joined UTF-8 part in a Shift_JIS file",
       Encoding::ShiftJis,
       "\xEF\xBB\xBF"
       "名前",
       {Encoding::Utf8, 3}},
      // Not valid after the mark: the mark's bytes are read as the file's text like the rest.
      {"a mark before text that is not UTF-8",
       Encoding::EucJp,
       "\xEF\xBB\xBF"
       "東京都\xA9,x",
       {Encoding::EucJp, 0}},
      {"a UTF-16 mark before an odd byte",
       Encoding::ShiftJis,
       "\xFF\xFEy",
       {Encoding::ShiftJis, 0}},
      {"a joined UTF-16LE part",
       Encoding::ShiftJis,
       std::string("\xFF\xFE"
                   "a\0,\0b\0",
                   8),
       {Encoding::Utf16Le, 2}},
      {"a mark alone", Encoding::EucJp, "\xEF\xBB\xBF", {Encoding::Utf8, 3}},
      {"no mark", Encoding::EucJp, in(Encoding::EucJp, "東京都"), {Encoding::EucJp, 0}},
      // A UTF-8 file reads every line as UTF-8; its marks stay U+FEFF.
      {"a UTF-8 file",
       Encoding::Utf8,
       "\xEF\xBB\xBF"
       "x",
       {Encoding::Utf8, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_encoding(c.file, c.line), c.decision) << c.what;
  }
}

}  // namespace
