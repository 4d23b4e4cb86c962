// The Shift_JIS and EUC-JP encoders against the standard over every BMP code point and the
// whole jis0208 index: each mapped code point gives the bytes of its first pointer (with the
// Shift_JIS exclusion range skipped), the special cases hold, and everything else becomes a
// decimal numeric character reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "encoding/encoding.h"
#include "index_file.h"

namespace {

using gridlark::encoding::decode;
using gridlark::encoding::encode;
using gridlark::encoding::Encoding;
using gridlark::test::hex_bytes;
using gridlark::test::read_index_file;
using gridlark::test::utf8_of;

// Starts from an empty string because encode appends to the output.
std::string encoded(Encoding encoding, const std::string& text) {
  std::string out;
  encode(encoding, text, out);
  return out;
}

// The decimal form an unmappable code point takes, e.g. U+1F600 becomes &#128512;.
std::string reference(char32_t cp) { return "&#" + std::to_string(std::uint32_t{cp}) + ";"; }

// code point → first pointer in index order, optionally skipping a pointer range.
std::map<char32_t, std::uint32_t> first_pointers(const std::map<std::uint32_t, char32_t>& index,
                                                 std::uint32_t skip_first,
                                                 std::uint32_t skip_last) {
  // std::map::emplace leaves an existing key alone, and the index is walked in pointer order, so
  // each code point keeps its smallest pointer outside the skipped range. A range whose first end
  // is past its last, such as (1, 0), skips nothing.
  std::map<char32_t, std::uint32_t> first;
  for (const auto& [pointer, cp] : index) {
    if (pointer >= skip_first && pointer <= skip_last) continue;
    first.emplace(cp, pointer);  // keeps the earliest
  }
  return first;
}

// Turns two byte values into a two-byte string.
std::string two_bytes(unsigned a, unsigned b) {
  return {static_cast<char>(a), static_cast<char>(b)};
}

// Surrogates are skipped because utf8_of would give them a byte form that is not valid UTF-8.
bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

TEST(ShiftJisEncoder, EveryBmpCodePointFollowsTheStandard) {
  const auto index = read_index_file("index-jis0208.txt");
  // Pointers 8272..8835 are left out of the lookup for Shift_JIS only, so a code point found there
  // falls through to a later pointer.
  const auto pointers = first_pointers(index, 8272, 8835);
  std::size_t from_index = 0;
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (is_surrogate(cp)) continue;
    std::string expected;
    // U+2212 is encoded through the pointer of U+FF0D.
    char32_t lookup = cp == 0x2212 ? char32_t{0xFF0D} : cp;
    // Unlike EUC-JP, U+0080 itself is still a single byte here.
    if (cp <= 0x80) {
      expected = std::string(1, static_cast<char>(cp));
    } else if (cp == 0xA5) {
      expected = "\x5C";
    } else if (cp == 0x203E) {
      expected = "\x7E";
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      expected = std::string(1, static_cast<char>(cp - 0xFF61 + 0xA1));
    } else if (auto it = pointers.find(lookup); it != pointers.end()) {
      // Reverses the decoder's formula: pointer 283 gives row 1 → 0x82 and position 95 → 95 + 0x41
      // = 0xA0. Rows from 0x1F upward add 0xC1 to jump over A0..DF.
      const std::uint32_t leading = it->second / 188;
      const std::uint32_t trailing = it->second % 188;
      expected = two_bytes(leading + (leading < 0x1F ? 0x81 : 0xC1),
                           trailing + (trailing < 0x3F ? 0x40 : 0x41));
      ++from_index;
    } else {
      expected = reference(cp);
    }
    ASSERT_EQ(hex_bytes(encoded(Encoding::ShiftJis, utf8_of(cp))), hex_bytes(expected))
        << "U+" << std::hex << std::uint32_t{cp};
  }
  // Guards against a lookup that almost never matches, which would make nearly every code point a
  // reference and still pass.
  EXPECT_GT(from_index, 7000u);
}

// Decoding what the encoder wrote must give back every jis0208 code point.
TEST(ShiftJisEncoder, EveryIndexCodePointRoundTrips) {
  const auto index = read_index_file("index-jis0208.txt");
  for (const auto& [pointer, cp] : index) {
    const std::string bytes = encoded(Encoding::ShiftJis, utf8_of(cp));
    std::string back;
    decode(Encoding::ShiftJis, bytes, back);
    // U+2212 is not in the index, so no index code point is remapped on the way.
    ASSERT_EQ(back, utf8_of(cp)) << "pointer " << pointer;
  }
}

// Shows the exclusion range and the EUC-JP path choosing different pointers for one code point.
TEST(ShiftJisEncoder, ExclusionRangeUsesTheLaterPointer) {
  // U+7E8A stands at pointer 8272, the first of the excluded NEC selection, and again among
  // the IBM extensions at 10744: Shift_JIS writes FA 5C, not ED 40.
  const auto index = read_index_file("index-jis0208.txt");
  ASSERT_EQ(index.at(8272), char32_t{0x7E8A});
  ASSERT_EQ(index.at(10744), char32_t{0x7E8A});
  EXPECT_EQ(hex_bytes(encoded(Encoding::ShiftJis, utf8_of(0x7E8A))), "FA 5C");
  // EUC-JP has no exclusion and takes pointer 8272 itself.
  EXPECT_EQ(hex_bytes(encoded(Encoding::EucJp, utf8_of(0x7E8A))), "F9 A1");
}

// Same walk for EUC-JP, which has no exclusion range, no single byte for U+0080 and an 8E prefix
// for halfwidth katakana.
TEST(EucJpEncoder, EveryBmpCodePointFollowsTheStandard) {
  const auto index = read_index_file("index-jis0208.txt");
  const auto jis0212 = read_index_file("index-jis0212.txt");
  // (1, 0) is an empty range, so every pointer takes part.
  const auto pointers = first_pointers(index, 1, 0);  // no exclusion
  std::set<char32_t> jis0212_code_points;
  for (const auto& entry : jis0212) jis0212_code_points.insert(entry.second);
  std::size_t only_in_jis0212 = 0;
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (is_surrogate(cp)) continue;
    std::string expected;
    char32_t lookup = cp == 0x2212 ? char32_t{0xFF0D} : cp;
    // Only code points below 0x80 are single bytes, so U+0080 falls through to a reference.
    if (cp < 0x80) {
      expected = std::string(1, static_cast<char>(cp));
    } else if (cp == 0xA5) {
      expected = "\x5C";
    } else if (cp == 0x203E) {
      expected = "\x7E";
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      // Halfwidth katakana get the 8E prefix before their A1..DF byte.
      expected = two_bytes(0x8E, cp - 0xFF61 + 0xA1);
    } else if (auto it = pointers.find(lookup); it != pointers.end()) {
      ASSERT_LT(it->second, 8836u) << "the first pointer always lies in the 94 x 94 plane";
      // Pointer 283 gives 283 / 94 + 0xA1 = A4 and 283 % 94 + 0xA1 = A2.
      expected = two_bytes(it->second / 94 + 0xA1, it->second % 94 + 0xA1);
    } else {
      expected = reference(cp);
    }
    ASSERT_EQ(hex_bytes(encoded(Encoding::EucJp, utf8_of(cp))), hex_bytes(expected))
        << "U+" << std::hex << std::uint32_t{cp};
    // Counts code points that only jis0212 could give, to show the encoder never uses that index.
    if (!pointers.contains(lookup) && jis0212_code_points.contains(cp)) ++only_in_jis0212;
  }
  // The jis0212 characters exist (the decoder reads them) but are never written.
  EXPECT_GT(only_in_jis0212, 5000u);
}

// Decoding the EUC-JP output of every jis0208 code point must give that code point back.
TEST(EucJpEncoder, EveryIndexCodePointRoundTrips) {
  const auto index = read_index_file("index-jis0208.txt");
  for (const auto& [pointer, cp] : index) {
    std::string back;
    decode(Encoding::EucJp, encoded(Encoding::EucJp, utf8_of(cp)), back);
    ASSERT_EQ(back, utf8_of(cp)) << "pointer " << pointer;
  }
}

// One encoding case; `why` is printed when it fails.
struct EncodeCase {
  Encoding encoding;
  std::string text;
  std::string expected;
  const char* why;
};

// Invalid or cut UTF-8 input becomes U+FFFD first, and since U+FFFD has no mapping it is written
// as &#65533;.
TEST(Encoders, SpecialCasesAndReferences) {
  const EncodeCase cases[] = {
      {Encoding::ShiftJis, "あ", "\x82\xA0", "hiragana a"},
      {Encoding::EucJp, "あ", "\xA4\xA2", "hiragana a"},
      {Encoding::ShiftJis, "\xF0\x9F\x98\x80", "&#128512;", "emoji as a reference"},
      {Encoding::EucJp, "\xF0\x9F\x98\x80", "&#128512;", "emoji as a reference"},
      {Encoding::ShiftJis, "\xE2\x88\x92", "\x81\x7C", "U+2212 as U+FF0D"},
      {Encoding::EucJp, "\xE2\x88\x92", "\xA1\xDD", "U+2212 as U+FF0D"},
      {Encoding::ShiftJis, "\xC2\xA5\xE2\x80\xBE", "\x5C\x7E", "yen sign and overline"},
      {Encoding::EucJp, "\xC2\xA5\xE2\x80\xBE", "\x5C\x7E", "yen sign and overline"},
      {Encoding::ShiftJis, "\xC2\x80", "\x80", "U+0080 is one byte in Shift_JIS"},
      {Encoding::EucJp, "\xC2\x80", "&#128;", "but not in EUC-JP"},
      {Encoding::ShiftJis, "\xEE\x80\x80", "&#57344;", "private use is not written back"},
      {Encoding::ShiftJis, "a,\"b\"\r\n", "a,\"b\"\r\n", "ASCII unchanged"},
      {Encoding::ShiftJis,
       "\xFF"
       "x",
       "&#65533;x", "invalid UTF-8 counts as U+FFFD"},
      {Encoding::EucJp, "\xE3\x81", "&#65533;", "cut UTF-8 counts as one U+FFFD"},
      {Encoding::ShiftJis, "", "", "empty text"},
      {Encoding::Utf8, "\xE3\x81\x82", "\xE3\x81\x82", "UTF-8 passes through"},
      {Encoding::ShiftJis, "日本語テキスト",
       "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67", "a run of kanji and katakana"},
  };
  // Both sides are compared as hex text so that failures show the bytes.
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(hex_bytes(encoded(c.encoding, c.text)), hex_bytes(c.expected)) << c.why;
  }
}

// The encoder must append after the "x" already in the string.
TEST(Encoders, AppendToWhatIsThere) {
  std::string out = "x";
  encode(Encoding::EucJp, "あ", out);
  EXPECT_EQ(out, "x\xA4\xA2");
}

}  // namespace
