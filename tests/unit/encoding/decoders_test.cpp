// The decoders against the standard: every pointer of both indexes decodes to its code point
// through the byte form each encoding gives it, every unmapped pair gives U+FFFD, and the
// error cases consume (or read again) exactly the bytes the standard says.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "encoding/encoding.h"
#include "index_file.h"

namespace {

using gridlark::encoding::decode;
using gridlark::encoding::Encoding;
using gridlark::test::hex_bytes;
using gridlark::test::read_index_file;
using gridlark::test::utf8_of;

// U+FFFD in UTF-8, the character every decoding error writes in these expectations.
const std::string kFffd = "\xEF\xBF\xBD";

// Starts from an empty string because decode appends to what the output already holds.
std::string decoded(Encoding encoding, const std::string& bytes) {
  std::string out;
  decode(encoding, bytes, out);
  return out;
}

// Builds input from numbers so that zero bytes stay in the string; a std::string made from a
// literal stops at the first zero.
std::string bytes_of(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

// Walks every lead of 81..FC with every byte 00..FF and builds the expected text from the
// standard's pointer formula. For example, 82 A0 gives pointer 1 × 188 + (0xA0 − 0x41) = 283,
// which the case table below expects to decode to あ.
TEST(ShiftJisDecoder, EveryTwoBytePairMatchesTheIndex) {
  const auto index = read_index_file("index-jis0208.txt");
  // A missing or empty index file would leave the map empty and turn the whole walk into error
  // cases; this stops the test first.
  ASSERT_GT(index.size(), 7000u);
  std::size_t mapped = 0;
  for (unsigned leading = 0x81; leading <= 0xFC; ++leading) {
    if (leading >= 0xA0 && leading <= 0xDF) continue;  // single-byte range, not a lead
    for (unsigned trailing = 0; trailing <= 0xFF; ++trailing) {
      const std::string bytes = bytes_of({leading, trailing});
      std::string expected;
      // Trailing bytes are 40..7E and 80..FC; 7F and the bytes outside these ranges are errors.
      const bool trail_in_range =
          (trailing >= 0x40 && trailing <= 0x7E) || (trailing >= 0x80 && trailing <= 0xFC);
      if (trail_in_range) {
        // Leads from E0 upward continue the row count across the single-byte gap: E0 − C1 = 31,
        // the row right after 9F − 81 = 30.
        const unsigned leading_offset = leading < 0xA0 ? 0x81 : 0xC1;
        // The trailing position skips 7F, so bytes above it take offset 0x41: trailing 80 is
        // position 63, right after 7E at 62.
        const unsigned offset = trailing < 0x7F ? 0x40 : 0x41;
        const std::uint32_t pointer = (leading - leading_offset) * 188 + trailing - offset;
        // This pointer window maps straight onto private use from U+E000: F0 40 is (0xF0 − 0xC1) ×
        // 188 = 8836, giving U+E000, and F9 FC is 56 × 188 + 187 = 10715, giving U+E757.
        if (pointer >= 8836 && pointer <= 10715) {
          expected = utf8_of(0xE000 - 8836 + pointer);
        } else if (auto it = index.find(pointer); it != index.end()) {
          expected = utf8_of(it->second);
          ++mapped;
        } else {
          // An in-range pair with no index entry is still one error, and an ASCII trailing byte
          // comes out again as itself.
          expected = kFffd + (trailing < 0x80 ? std::string(1, static_cast<char>(trailing)) : "");
        }
      } else {
        // An ASCII trailing byte is read again as itself; any other is swallowed.
        expected = kFffd + (trailing < 0x80 ? std::string(1, static_cast<char>(trailing)) : "");
      }
      // ASSERT ends the test at the first wrong pair instead of reporting every remaining pair of
      // the walk.
      ASSERT_EQ(decoded(Encoding::ShiftJis, bytes), expected) << hex_bytes(bytes);
    }
  }
  // Every index entry is reachable in Shift_JIS (none lies in the private-use window).
  EXPECT_EQ(mapped, index.size());
}

// EUC-JP pairs use 94 positions per row from A1, so A4 A2 is 3 × 94 + 1 = 283, the same pointer as
// Shift_JIS 82 A0. Both bytes are non-ASCII, so an unmapped pair gives a single U+FFFD.
TEST(EucJpDecoder, EveryJis0208PointerDecodesToItsCodePoint) {
  const auto index = read_index_file("index-jis0208.txt");
  for (unsigned leading = 0xA1; leading <= 0xFE; ++leading) {
    for (unsigned trailing = 0xA1; trailing <= 0xFE; ++trailing) {
      const std::uint32_t pointer = (leading - 0xA1) * 94 + trailing - 0xA1;
      const auto it = index.find(pointer);
      const std::string expected = it == index.end() ? kFffd : utf8_of(it->second);
      const std::string bytes = bytes_of({leading, trailing});
      ASSERT_EQ(decoded(Encoding::EucJp, bytes), expected) << hex_bytes(bytes);
    }
  }
}

// Same pointer formula after the 8F prefix, looked up in the jis0212 index instead of jis0208.
TEST(EucJpDecoder, EveryJis0212PointerDecodesToItsCodePoint) {
  const auto index = read_index_file("index-jis0212.txt");
  ASSERT_GT(index.size(), 6000u);
  for (unsigned leading = 0xA1; leading <= 0xFE; ++leading) {
    for (unsigned trailing = 0xA1; trailing <= 0xFE; ++trailing) {
      const std::uint32_t pointer = (leading - 0xA1) * 94 + trailing - 0xA1;
      const auto it = index.find(pointer);
      const std::string expected = it == index.end() ? kFffd : utf8_of(it->second);
      const std::string bytes = bytes_of({0x8F, leading, trailing});
      ASSERT_EQ(decoded(Encoding::EucJp, bytes), expected) << hex_bytes(bytes);
    }
  }
}

// One decoding case; `why` is printed with the input bytes when it fails.
struct DecodeCase {
  Encoding encoding;
  std::string bytes;
  std::string expected;
  const char* why;
};

TEST(Decoders, ErrorHandlingFollowsTheStandard) {
  // The ASCII byte that an error hands back to be read again, kept as a std::string so that `kFffd
  // + a` builds the expectation.
  const std::string a = "A";
  const DecodeCase cases[] = {
      // UTF-8
      {Encoding::Utf8, "plain ascii", "plain ascii", "ASCII unchanged"},
      {Encoding::Utf8, "\xE3\x81\x82", "\xE3\x81\x82", "valid three-byte"},
      {Encoding::Utf8, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "valid four-byte"},
      {Encoding::Utf8, "\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "a BOM is not stripped here"},
      {Encoding::Utf8, "\x80", kFffd, "lone continuation byte"},
      {Encoding::Utf8, "\xC3", kFffd, "truncated at the end"},
      {Encoding::Utf8, "\xE3\x81", kFffd, "one error for a cut sequence"},
      {Encoding::Utf8,
       "\xE3\x81"
       "A",
       kFffd + a, "the breaking byte is read again"},
      {Encoding::Utf8,
       "\xF0\x9F\x98"
       "A",
       kFffd + a, "cut four-byte sequence"},
      {Encoding::Utf8, "\xE0\x80\x80", kFffd + kFffd + kFffd, "overlong: E0 needs A0..BF"},
      {Encoding::Utf8, "\xC0\xAF", kFffd + kFffd, "C0 is never a lead"},
      {Encoding::Utf8, "\xED\xA0\x80", kFffd + kFffd + kFffd, "surrogates are refused"},
      {Encoding::Utf8, "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, "above U+10FFFF"},
      {Encoding::Utf8, "\xF5\x80", kFffd + kFffd, "F5 is never a lead"},
      {Encoding::Utf8, "\xE3\xE3\x81\x82", kFffd + "\xE3\x81\x82", "a lead breaks a sequence"},
      // UTF-16LE
      {Encoding::Utf16Le, bytes_of({0x41, 0, 0x42, 0x30}), "A\xE3\x81\x82", "BMP units"},
      {Encoding::Utf16Le, bytes_of({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80", "a pair"},
      {Encoding::Utf16Le, bytes_of({0x41, 0, 0x42}), a + kFffd, "odd last byte"},
      {Encoding::Utf16Le, bytes_of({0x3D, 0xD8}), kFffd, "leading surrogate at the end"},
      {Encoding::Utf16Le, bytes_of({0x3D, 0xD8, 0x41}), kFffd, "one error for both at the end"},
      {Encoding::Utf16Le, bytes_of({0x3D, 0xD8, 0x41, 0}), kFffd + a, "unpaired, unit re-read"},
      {Encoding::Utf16Le, bytes_of({0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}),
       kFffd + "\xF0\x9F\x98\x80", "a second lead starts a new pair"},
      {Encoding::Utf16Le, bytes_of({0x00, 0xDC, 0x41, 0}), kFffd + a, "lone trailing surrogate"},
      {Encoding::Utf16Le, bytes_of({0xFF, 0xFE, 0x41, 0}),
       "\xEF\xBB\xBF"
       "A",
       "a BOM is not stripped here"},
      // UTF-16BE
      {Encoding::Utf16Be, bytes_of({0, 0x41, 0x30, 0x42}), "A\xE3\x81\x82", "BMP units"},
      {Encoding::Utf16Be, bytes_of({0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80", "a pair"},
      {Encoding::Utf16Be, bytes_of({0, 0x41, 0}), a + kFffd, "odd last byte"},
      {Encoding::Utf16Be, bytes_of({0xD8, 0x3D, 0, 0x41}), kFffd + a, "unpaired, unit re-read"},
      {Encoding::Utf16Be, bytes_of({0xDC, 0x00}), kFffd, "lone trailing surrogate"},
      // Shift_JIS
      {Encoding::ShiftJis, "\x82\xA0", "\xE3\x81\x82", "hiragana a"},
      {Encoding::ShiftJis, "\x80", "\xC2\x80", "0x80 is U+0080"},
      {Encoding::ShiftJis, "\xA1\xDF", "\xEF\xBD\xA1\xEF\xBE\x9F", "halfwidth katakana"},
      {Encoding::ShiftJis, "\xA0", kFffd, "A0 is an error"},
      {Encoding::ShiftJis, "\xFD\xFE\xFF", kFffd + kFffd + kFffd, "FD..FF are errors"},
      {Encoding::ShiftJis, "\x82", kFffd, "lead at the end"},
      {Encoding::ShiftJis,
       "\x82"
       "A",
       kFffd + a, "ASCII trailing byte read again"},
      {Encoding::ShiftJis, "\x81\x7F", kFffd + "\x7F", "7F is no trailing byte"},
      {Encoding::ShiftJis, "\x82\xFD", kFffd, "non-ASCII trailing byte swallowed"},
      {Encoding::ShiftJis, "\xF0\x40", "\xEE\x80\x80", "first private-use pointer"},
      {Encoding::ShiftJis, "\xF9\xFC", "\xEE\x9D\x97", "last private-use pointer, U+E757"},
      // EUC-JP
      {Encoding::EucJp, "\xA4\xA2", "\xE3\x81\x82", "hiragana a"},
      {Encoding::EucJp, "\x8E\xA1", "\xEF\xBD\xA1", "halfwidth katakana"},
      {Encoding::EucJp, "\x8E\xE0", kFffd, "8E with a byte above DF"},
      {Encoding::EucJp,
       "\x8E"
       "A",
       kFffd + a, "8E then ASCII read again"},
      {Encoding::EucJp, "\x8F\xA1", kFffd, "cut three-byte sequence"},
      {Encoding::EucJp,
       "\x8F\xA2"
       "A",
       kFffd + a, "third byte ASCII read again"},
      {Encoding::EucJp,
       "\x8F"
       "A",
       kFffd + a, "8F then ASCII read again"},
      {Encoding::EucJp, "\xA4", kFffd, "lead at the end"},
      {Encoding::EucJp,
       "\xA4"
       "A",
       kFffd + a, "ASCII trailing byte read again"},
      {Encoding::EucJp, "\xA1\xFF", kFffd, "non-ASCII trailing byte swallowed"},
      {Encoding::EucJp, "\x80\xA0\xFF", kFffd + kFffd + kFffd, "bytes that start nothing"},
  };
  // Both sides are compared as hex text so a mismatch prints readable bytes rather than broken
  // UTF-8.
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(hex_bytes(decoded(c.encoding, c.bytes)), hex_bytes(c.expected))
        << c.why << " (input " << hex_bytes(c.bytes) << ")";
  }
}

// Two calls into one string, in different encodings, must add to the "x" already there and not
// replace it.
TEST(Decoders, AppendToWhatIsThere) {
  std::string out = "x";
  decode(Encoding::ShiftJis, "\x82\xA0", out);
  decode(Encoding::Utf8, "y", out);
  EXPECT_EQ(out, "x\xE3\x81\x82y");
}

}  // namespace
