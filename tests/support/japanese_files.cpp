/*
 * Builds the corpus of Japanese CSV files that the encoding tests import. Each Shape gives lines
 * of UTF-8 text. For each shape, japanese_files writes every encoding and every stray-byte
 * placement, splitting each line into cells and encoding each cell separately with the program's
 * encoder. After a chosen line's first cell it appends a stray byte, and decodes that byte with
 * the same encoding so that the expected cells show what a correct reader should produce. The
 * result pairs each file's raw bytes, ended by CR LF, with those expected cells and a description
 * for failure messages.
 */
#include "support/japanese_files.h"

#include <cstddef>
#include <string_view>

namespace gridlark::test {

using encoding::Encoding;

namespace {

// Lines are UTF-8, with cells separated by plain commas and no quoting, as split_cells reads them.
struct Shape {
  const char* what;
  std::vector<std::string> lines;
};

// A header plus 600 rows. The name and kana repeat every 5 rows, and the place moves on every 5
// rows and repeats every 25. For example, i = 7 gives k = 2 and p = 1, so row number 8 has 鈴木一郎,
// address 大阪府大阪市北区梅田7-1 and amount 1000 + 7·7 = 1049.
std::vector<std::string> long_file() {
  const std::vector<std::string> names = {"山田太郎", "佐藤花子", "鈴木一郎", "高橋美咲",
                                          "田中健二"};
  const std::vector<std::string> places = {"東京都千代田区丸の内", "大阪府大阪市北区梅田",
                                           "愛知県名古屋市中村区", "北海道札幌市中央区",
                                           "福岡県福岡市博多区"};
  const std::vector<std::string> kana = {"ﾔﾏﾀﾞ ﾀﾛｳ", "ｻﾄｳ ﾊﾅｺ", "ｽｽﾞｷ ｲﾁﾛｳ", "ﾀｶﾊｼ ﾐｻｷ",
                                         "ﾀﾅｶ ｹﾝｼﾞ"};
  std::vector<std::string> lines = {"番号,氏名,住所,カナ,金額,登録日"};
  for (std::size_t i = 0; i < 600; ++i) {
    const std::size_t k = i % names.size();
    const std::size_t p = (i / names.size()) % places.size();
    lines.push_back(std::to_string(i + 1) + "," + names[k] + "," + places[p] + std::to_string(i) +
                    "-1," + kana[k] + "," + std::to_string(1000 + i * 7) + ",2024-01-31");
  }
  return lines;
}

// Built once on the first call; every later call shares the same static list.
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
      {"kanji of level 2 among level 1", {"鏤心彫骨,東京都", "嶋田,渡邊,齋藤"}},
      {"one cell", {"東京"}},
      {"one cell of kana", {"テスト"}},
      {"two cells", {"氏名,住所"}},
      {"two cells on two lines", {"山田", "東京都"}},
      {"full-width forms and symbols", {"ＡＢＣ,１２３,※注意", "①,②,㈱"}},
      {"a long file", long_file()},
  };
  return all;
}

enum class Stray { none, first_line, later_line, a_few };

const char* stray_name(Stray stray) {
  switch (stray) {
    case Stray::none:
      return "no stray byte";
    case Stray::first_line:
      return "a stray byte in the first line";
    case Stray::later_line:
      return "a stray byte in a later line";
    case Stray::a_few:
      return "stray bytes in three lines";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// The stray byte at the end of line `index`'s first cell, if any.
std::string_view stray_for(Stray stray, std::size_t index) {
  switch (stray) {
    case Stray::none:
      return "";
    case Stray::first_line:
      return index == 0 ? "\xA9" : "";
    case Stray::later_line:
      return index == 1 ? "\xA9" : "";
    case Stray::a_few:
      if (index == 0) return "\xE9";
      if (index == 1) return "\xA9";
      if (index == 2) return "\xFF";
      return "";
  }
  return "";
}

// Always answers at least one cell: "" gives {""} and "a,,b" gives {"a","","b"}.
std::vector<std::string> split_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  for (const char c : line) {
    if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back().push_back(c);
    }
  }
  return cells;
}

}  // namespace

// Goes through the program's own encoder, so the files test decoding against that same encoder's
// output.
std::string encoded(Encoding e, const std::string& utf8) {
  std::string out;
  encoding::encode(e, utf8, out);
  return out;
}

const char* encoding_name(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
      return "UTF-8";
    case Encoding::ShiftJis:
      return "Shift_JIS";
    case Encoding::EucJp:
      return "EUC-JP";
    case Encoding::Utf16Le:
      return "UTF-16LE";
    case Encoding::Utf16Be:
      return "UTF-16BE";
  }
  return "";
}

std::vector<JapaneseFile> japanese_files() {
  std::vector<JapaneseFile> files;
  for (const Shape& shape : shapes()) {
    for (const Encoding e : {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp}) {
      for (const Stray stray : {Stray::none, Stray::first_line, Stray::later_line, Stray::a_few}) {
        if (stray == Stray::later_line && shape.lines.size() < 2) continue;
        JapaneseFile file{
            std::string(shape.what) + " in " + encoding_name(e) + ", " + stray_name(stray),
            e,
            "",
            {}};
        for (std::size_t i = 0; i < shape.lines.size(); ++i) {
          std::vector<std::string> cells = split_cells(shape.lines[i]);
          const std::string_view byte = stray_for(stray, i);
          std::string line;
          for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += ',';
            // The cell's bytes are appended before decode is handed cells[c] as its output, so the
            // written file keeps the original cell text whatever decode does to that string.
            line += encoded(e, cells[c]);
            // Each stray byte stands before a comma or the line's end, so it decodes alone.
            if (c == 0 && !byte.empty()) {
              line += byte;
              encoding::decode(e, byte, cells[c]);
            }
          }
          // Every line, the last included, ends in CR LF.
          file.bytes += line + "\r\n";
          file.cells.push_back(std::move(cells));
        }
        files.push_back(std::move(file));
      }
    }
  }
  return files;
}

}  // namespace gridlark::test
