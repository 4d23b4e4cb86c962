// The encoding decision over files as people write them (support/japanese_files.h): each must
// be read in the encoding that its author wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "invoke/import/encoding_detection.h"
#include "support/japanese_files.h"

namespace {

using gridlark::decide_encoding;
using gridlark::encoding::Encoding;

std::string in(Encoding e, const std::string& utf8) { return gridlark::test::encoded(e, utf8); }

std::string name_of(Encoding e) { return gridlark::test::encoding_name(e); }

TEST(EncodingDecisionFiles, EveryFileReadsInItsAuthorsEncoding) {
  for (const auto& file : gridlark::test::japanese_files()) {
    EXPECT_EQ(name_of(decide_encoding(file.bytes).encoding), name_of(file.encoding)) << file.what;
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
