// Which decoder an imported file is read with, decided from its first bytes.
#include <gtest/gtest.h>

#include <string>

#include "encoding/encoding.h"
#include "invoke/import/encoding_detection.h"

namespace {

using gridlark::check_utf8;
using gridlark::decide_encoding;
using gridlark::EncodingDecision;
using gridlark::kEncodingSampleLimit;
using gridlark::Utf8Check;
using gridlark::encoding::Encoding;

std::string in(Encoding e, const std::string& utf8) {
  std::string out;
  gridlark::encoding::encode(e, utf8, out);
  return out;
}

const std::string kJapanese = "商品コード,商品名,価格";

TEST(EncodingDetection, MarksDecideAndAreRemoved) {
  struct Case {
    std::string head;
    EncodingDecision decision;
  };
  const Case cases[] = {
      {"\xFE\xFF\x00"
       "a",
       {Encoding::Utf16Be, 2}},
      {"\xFF\xFE"
       "a\x00",
       {Encoding::Utf16Le, 2}},
      {"\xEF\xBB\xBF"
       "a,b",
       {Encoding::Utf8, 3}},
      {"\xEF\xBB\xBF", {Encoding::Utf8, 3}},
      // The mark decides even when the rest would read otherwise.
      {"\xEF\xBB\xBF" + in(Encoding::ShiftJis, kJapanese), {Encoding::Utf8, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_encoding(c.head), c.decision) << c.head;
  }
  // A cut mark is no mark.
  EXPECT_EQ(decide_encoding("\xEF\xBB,a").mark_length, 0u);
  EXPECT_EQ(decide_encoding("\xFE").mark_length, 0u);
}

TEST(EncodingDetection, FirstLineSample) {
  struct Case {
    const char* what;
    std::string head;
    Encoding encoding;
  };
  const Case cases[] = {
      {"UTF-8 text", kJapanese + "\n1,2,3", Encoding::Utf8},
      {"Shift_JIS text", in(Encoding::ShiftJis, kJapanese) + "\r\n1,2", Encoding::ShiftJis},
      // Read as Shift_JIS this line has no error either, but decodes to halfwidth katakana.
      {"EUC-JP text", in(Encoding::EucJp, kJapanese) + "\n1,2", Encoding::EucJp},
      {"EUC-JP kanji", in(Encoding::EucJp, "東京都,大阪府,日本語") + "\n", Encoding::EucJp},
      {"Shift_JIS halfwidth katakana", in(Encoding::ShiftJis, "ｱｲｳｴｵ,ｶﾅ"), Encoding::ShiftJis},
      // Equal errors and equal katakana: Shift_JIS.
      {"a tie", "\xFF\n", Encoding::ShiftJis},
      {"an empty file", "", Encoding::Utf8},
      {"an empty first line", "\n" + in(Encoding::ShiftJis, kJapanese), Encoding::ShiftJis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_encoding(c.head).encoding, c.encoding) << c.what;
  }
}

// A first line of ASCII names over rows of Japanese text is the common shape of a file; the
// ASCII line alone would fix UTF-8 and turn every later character into U+FFFD.
TEST(EncodingDetection, AsciiFirstLineDefersToTheFirstNonAsciiLine) {
  const std::string header = "code,name,price\r\n";
  EXPECT_EQ(decide_encoding(header + in(Encoding::ShiftJis, kJapanese) + "\r\n").encoding,
            Encoding::ShiftJis);
  EXPECT_EQ(decide_encoding(header + "1,2,3\n" + in(Encoding::EucJp, kJapanese)).encoding,
            Encoding::EucJp);
  EXPECT_EQ(decide_encoding(header + "1,2,3\n" + kJapanese).encoding, Encoding::Utf8);
  EXPECT_EQ(decide_encoding(header + "1,2,3\n4,5,6\n").encoding, Encoding::Utf8);
  // The non-ASCII byte far into a long ASCII line: the sample starts at that byte.
  const std::string long_ascii(5000, 'a');
  EXPECT_EQ(decide_encoding("x\n" + long_ascii + in(Encoding::ShiftJis, kJapanese)).encoding,
            Encoding::ShiftJis);
  // Also within the first line itself, beyond its sample.
  EXPECT_EQ(decide_encoding(long_ascii + in(Encoding::EucJp, kJapanese)).encoding, Encoding::EucJp);
}

// After an ASCII first line the whole non-ASCII text of the head decides, not the first line
// that holds some: one stray byte in a UTF-8 file must not turn it into Shift_JIS, and a stray
// byte among Japanese rows must not turn them into UTF-8.
TEST(EncodingDetection, AsciiFirstLineTheFewestReplacementsWin) {
  const std::string header = "id,name\n";
  struct Case {
    const char* what;
    std::string head;
    Encoding encoding;
  };
  const Case cases[] = {
      {"a stray Latin-1 byte before UTF-8 rows", header + "1,caf\xE9\n2,日本語テキスト\n",
       Encoding::Utf8},
      {"a stray byte after UTF-8 rows", header + "1," + kJapanese + "\n2,caf\xE9\n",
       Encoding::Utf8},
      {"Shift_JIS rows with a stray byte",
       header + "1,\xFF\n2," + in(Encoding::ShiftJis, kJapanese) + "\n", Encoding::ShiftJis},
      {"EUC-JP rows with a stray byte",
       header + "1,\x80\n2," + in(Encoding::EucJp, kJapanese + "東京都") + "\n", Encoding::EucJp},
      {"EUC-JP katakana (clean as Shift_JIS too)",
       header + in(Encoding::EucJp, "コード,データ\nテスト"), Encoding::EucJp},
      // One error in each: UTF-8 wins the tie.
      {"a lone byte", header + "\xE9\n", Encoding::Utf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_encoding(c.head).encoding, c.encoding) << c.what;
  }
  // A character cut by the end of the chunk counts against no decoding.
  const std::string sjis = in(Encoding::ShiftJis, kJapanese + kJapanese);
  EXPECT_EQ(decide_encoding(header + sjis.substr(0, sjis.size() - 1)).encoding, Encoding::ShiftJis);
  const std::string utf8 = header + kJapanese + "\n" + kJapanese;
  for (std::size_t cut = 1; cut <= 2; ++cut) {
    EXPECT_EQ(decide_encoding(utf8.substr(0, utf8.size() - cut)).encoding, Encoding::Utf8) << cut;
  }
}

TEST(EncodingDetection, Utf8CharacterCutBySampleLimitStillCounts) {
  // "あ" is three bytes; place it across bytes 2,048 and 2,049 of a long first line.
  const std::string line = std::string(kEncodingSampleLimit - 1, 'a') + "あ" + "tail";
  EXPECT_EQ(decide_encoding(line).encoding, Encoding::Utf8);
  EXPECT_EQ(decide_encoding(line + "\nnext").encoding, Encoding::Utf8);
  // Cut by the line's own end, the character is broken: not UTF-8.
  const std::string broken = std::string(100, 'a') + "\xE3\x81";
  EXPECT_NE(decide_encoding(broken + "\n").encoding, Encoding::Utf8);
  // An invalid byte before the cut still makes the sample invalid.
  const std::string invalid = "\xFF" + std::string(kEncodingSampleLimit - 2, 'a') + "あ";
  EXPECT_NE(decide_encoding(invalid).encoding, Encoding::Utf8);
}

TEST(EncodingDetection, Utf8Check) {
  struct Case {
    std::string bytes;
    Utf8Check check;
  };
  const Case cases[] = {
      {"", Utf8Check::valid},
      {"plain ascii text that is longer than eight bytes", Utf8Check::valid},
      {"日本語", Utf8Check::valid},
      {"\xF0\x9F\x98\x80", Utf8Check::valid},
      {"\xE3\x81", Utf8Check::cut_at_end},
      {"abc\xF0\x9F\x98", Utf8Check::cut_at_end},
      {"\xC0\x80", Utf8Check::invalid},          // overlong
      {"\xED\xA0\x80", Utf8Check::invalid},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Check::invalid},  // above U+10FFFF
      {"\x80", Utf8Check::invalid},
      {"\xE3\x41", Utf8Check::invalid},
      {"\xE3\x81"
       "abc",
       Utf8Check::invalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_utf8(c.bytes), c.check) << c.bytes;
  }
}

}  // namespace
