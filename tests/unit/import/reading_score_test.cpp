// The weighing of one reading of a file: what ordinary text is made of weighs more than what
// only a misread file produces.
#include "invoke/import/reading_score.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gridlark::score_decoded_text;
using gridlark::score_utf8_reading;

std::int64_t plausibility(const std::string& text) {
  return score_decoded_text(text, false).plausibility;
}

// Each pair: the first text is what people write, the second what a misread file gives in its
// place, with as many characters.
TEST(ReadingScore, WrittenTextOutweighsMisreadText) {
  struct Case {
    const char* what;
    std::string written;
    std::string misread;
  };
  const Case cases[] = {
      {"the voiced mark after a letter that takes it", "ｶﾞ", "ｱﾞ"},
      {"the semi-voiced mark after the h row", "ﾊﾟ", "ｶﾟ"},
      {"a sound mark after a letter, not after another mark", "ﾀﾞ", "ﾞﾞ"},
      {"small ya after the i column", "ｷｬ", "ｱｬ"},
      {"a small vowel after a letter that takes it", "ﾌｧ", "ｷｧ"},
      {"the long vowel mark after a letter", "ﾃﾞｰﾀ", "ｰﾃﾞﾀ"},
      {"a letter rather than half-width punctuation", "ｶﾅ", "､ﾅ"},
      {"kana rather than a C1 control", "あい", "\u0080\u0081"},
      {"kana rather than user-defined characters", "あい", "\uE000\uE001"},
      {"level-1 kanji rather than level 2", "東京", "鏤邊"},
      {"a level-2 kanji alone rather than in a run", "鏤東邊", "東鏤邊"},
      {"kanji of several index rows rather than of one", "東京都", "叱捨酌"},
      {"any character rather than an error", "ﾞ", "\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_GT(plausibility(c.written), plausibility(c.misread)) << c.what;
  }
  // Two neighbouring kanji of one index row are ordinary (住所): only a third makes a run.
  EXPECT_EQ(plausibility("住所"), plausibility("東京"));
  // ASCII weighs nothing and ends every run.
  EXPECT_EQ(plausibility("a,b 1"), 0);
  EXPECT_EQ(plausibility("ｱ ﾞ"), plausibility("ｱ") + plausibility("ﾞ"));
}

TEST(ReadingScore, CountsErrorsAndCharacters) {
  const auto decoded = score_decoded_text("a\uFFFDあ東\uFFFD", false);
  EXPECT_EQ(decoded.malformed, 2u);
  EXPECT_EQ(decoded.decoded, 2u);
  // An error at the very end of a cut text may be a character that the next part completes.
  const auto cut = score_decoded_text("a\uFFFDあ東\uFFFD", true);
  EXPECT_EQ(cut.malformed, 1u);
  EXPECT_GT(cut.plausibility, decoded.plausibility);
  EXPECT_EQ(score_decoded_text("\uFFFDa", true).malformed, 1u);
}

// Whole UTF-8 sequences are evidence by themselves: they weigh more than the same characters
// written by a decoder of another encoding.
TEST(ReadingScore, Utf8Structure) {
  const auto utf8 = score_utf8_reading("東京\xA9", false);
  EXPECT_EQ(utf8.decoded, 2u);
  EXPECT_EQ(utf8.malformed, 1u);
  EXPECT_GT(score_utf8_reading("東京", false).plausibility, plausibility("東京"));
  EXPECT_GT(score_utf8_reading("caf\xC3\xA9", false).plausibility, plausibility("cafﾃｩ"));
  // A sequence cut by the end of the text counts only when the text cannot go on.
  const std::string cut = "東\xE4\xBA";
  EXPECT_EQ(score_utf8_reading(cut, true).malformed, 0u);
  EXPECT_EQ(score_utf8_reading(cut, false).malformed, 1u);
  // A malformed sequence is one error, and the byte that broke it is read again.
  const auto broken = score_utf8_reading(
      "\xE6\x9D"
      "a\xFF",
      false);
  EXPECT_EQ(broken.malformed, 2u);
  EXPECT_EQ(broken.decoded, 0u);
}

}  // namespace
