// Which decoder an imported file is read with, decided from its first bytes.
#include <gtest/gtest.h>

#include <string>

#include "encoding/encoding.h"
#include "invoke/import/encoding_detection.h"

namespace {

using gridlark::check_utf8;
using gridlark::decide_encoding;
using gridlark::EncodingDecision;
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

// Whatever the first line holds, the non-ASCII text of the whole chunk decides.
TEST(EncodingDetection, NonAsciiFirstLine) {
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
      // One error in each of the three and nothing else to weigh: Shift_JIS wins the tie.
      {"a lone byte", "\xFF\n", Encoding::ShiftJis},
      {"an empty file", "", Encoding::Utf8},
      {"an empty first line", "\n" + in(Encoding::ShiftJis, kJapanese), Encoding::ShiftJis},
      // One invalid byte in a UTF-8 first line: the file's other Japanese text outweighs it.
      {"an invalid byte in a UTF-8 first line", "名前\xFF,値\n東京,1\n大阪,2\n", Encoding::Utf8},
      {"an invalid byte as the first line's last", "名前,値\xFF\n東京,1\n", Encoding::Utf8},
      {"an invalid byte in a Shift_JIS first line",
       in(Encoding::ShiftJis, "名前") + "\xFF," + in(Encoding::ShiftJis, "値\n東京,1\n大阪,2\n"),
       Encoding::ShiftJis},
      {"an invalid byte in an EUC-JP first line",
       in(Encoding::EucJp, "名前") + "\xFF," + in(Encoding::EucJp, "値\n東京,1\n大阪,2\n"),
       Encoding::EucJp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_encoding(c.head).encoding, c.encoding) << c.what;
  }
}

// Overlong forms and encoded surrogates (CESU-8 writes a character above U+FFFF as two of them)
// are not UTF-8: they count as its errors, so they never pass for valid UTF-8 and never make a
// file of other text UTF-8.
TEST(EncodingDetection, OverlongAndCesu8AreNotUtf8) {
  const std::string cesu8_emoji = "\xED\xA0\xBD\xED\xB8\x80";  // U+1F600 as two surrogates
  const std::string overlong_slash = "\xC0\xAF";
  const std::string overlong_a = "\xE0\x81\x81";
  const std::string kRows = "東京都,大阪府,名古屋市\n札幌市,福岡市,仙台市\n横浜市,神戸市,京都市\n";
  for (const std::string& bytes : {cesu8_emoji, overlong_slash, overlong_a}) {
    EXPECT_EQ(check_utf8(bytes), Utf8Check::invalid);
  }
  struct Case {
    const char* what;
    std::string head;
    Encoding encoding;
  };
  const Case cases[] = {
      // Among lines of UTF-8 text they are a few errors of UTF-8 against many of the others.
      {"CESU-8 among UTF-8", "名前,値\n" + cesu8_emoji + "," + kJapanese + "\n" + kRows,
       Encoding::Utf8},
      {"an overlong form among UTF-8", "名前" + overlong_a + ",値\n" + kRows, Encoding::Utf8},
      // Among Shift_JIS text they do not tip it to UTF-8.
      {"CESU-8 among Shift_JIS",
       in(Encoding::ShiftJis, "名前,値\n") + cesu8_emoji + in(Encoding::ShiftJis, ",東京都\n"),
       Encoding::ShiftJis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_encoding(c.head).encoding, c.encoding) << c.what;
  }
  // Alone, each is two or three errors of UTF-8 and reads as Japanese text without one.
  for (const std::string& bytes : {cesu8_emoji, overlong_slash, overlong_a}) {
    EXPECT_NE(decide_encoding("a" + bytes + "b\n").encoding, Encoding::Utf8);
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
      // One error in each and nothing else to weigh: Shift_JIS wins the tie.
      {"a lone byte", header + "\xE9\n", Encoding::ShiftJis},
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

// A first line far longer than any sample is judged whole: a character at any byte counts.
TEST(EncodingDetection, LongFirstLine) {
  const std::string long_ascii(2047, 'a');
  const std::string line = long_ascii + "あ" + "tail";
  EXPECT_EQ(decide_encoding(line).encoding, Encoding::Utf8);
  EXPECT_EQ(decide_encoding(line + "\nnext").encoding, Encoding::Utf8);
  // Cut by the line's own end, the character is broken: not UTF-8.
  const std::string broken = std::string(100, 'a') + "\xE3\x81";
  EXPECT_NE(decide_encoding(broken + "\n").encoding, Encoding::Utf8);
  // An invalid byte before UTF-8 text far into the line: the text wins.
  const std::string invalid = "\xFF" + long_ascii + "あいう,え\n";
  EXPECT_EQ(decide_encoding(invalid).encoding, Encoding::Utf8);
}

// The reader asks every chunk until one decides: a chunk of ASCII leaves the choice open, and
// only the first chunk can carry a mark.
TEST(EncodingDetection, ChunkDecisions) {
  using gridlark::decide_chunk_encoding;
  EXPECT_EQ(decide_chunk_encoding("id,name\n1,2\n", true), std::nullopt);
  EXPECT_EQ(decide_chunk_encoding("3,4\n", false), std::nullopt);
  EXPECT_EQ(decide_chunk_encoding("", true), std::nullopt);
  EXPECT_EQ(decide_chunk_encoding("\xEF\xBB\xBFid\n", true), (EncodingDecision{Encoding::Utf8, 3}));
  const std::string sjis = in(Encoding::ShiftJis, "東京都,大阪府\n");
  EXPECT_EQ(decide_chunk_encoding("5,6\n" + sjis, false),
            (EncodingDecision{Encoding::ShiftJis, 0}));
  // A later chunk that begins like a mark is text: the bytes after FF FE decide.
  EXPECT_EQ(decide_chunk_encoding("\xFF\xFE" + sjis, false),
            (EncodingDecision{Encoding::ShiftJis, 0}));
  // The only non-ASCII text runs to the chunk's end and its last character goes on in the
  // next chunk: the cut does not count against the encoding that the rest reads clean in.
  const std::string utf8 = "x,東京都大阪府";
  const std::string sjis_run = "x," + in(Encoding::ShiftJis, "東京都大阪府");
  for (std::size_t cut = 1; cut <= 2; ++cut) {
    EXPECT_EQ(decide_chunk_encoding(utf8.substr(0, utf8.size() - cut), false)->encoding,
              Encoding::Utf8)
        << cut;
  }
  EXPECT_EQ(decide_chunk_encoding(sjis_run.substr(0, sjis_run.size() - 1), false)->encoding,
            Encoding::ShiftJis);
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
