#include "invoke/import/reading_score.h"

#include "encoding/jis_tables.h"
#include "encoding/utf8.h"

namespace gridlark {

namespace {

// The weights are rough log-odds: what ordinary Japanese text is made of weighs positive, what
// only a misread file produces weighs negative. An error weighs as much as two kana: a stray
// byte costs the right reading less than the nonsense that the wrong one makes of a few
// characters, and a reading without errors still wins unless its text is plainly nonsense.
constexpr std::int64_t kMalformed = -6;
// Controls of U+0080..U+009F: no text holds them, but Shift_JIS reads the byte 80 as one and
// UTF-8 continuation bytes often are 80.
constexpr std::int64_t kC1Control = -8;
// The user-defined areas (Shift_JIS F0..F9 rows): no file made for exchange uses them.
constexpr std::int64_t kPrivateUse = -6;
constexpr std::int64_t kKana = 3;
constexpr std::int64_t kFullwidthPunctuation = 2;
constexpr std::int64_t kJisSymbol = 1;
// JIS level 1 holds the kanji of nearly all ordinary text.
constexpr std::int64_t kCommonKanji = 2;
// The vendor rows of the index (a few name kanji such as 髙 and 﨑): real, but uncommon.
constexpr std::int64_t kUncommonKanji = 0;
// Level 2, or outside the index: a single one appears in names and addresses, a run of them
// is what the bytes of half-width katakana or of another encoding give when misread.
constexpr std::int64_t kRareKanji = -1;
constexpr std::int64_t kRareKanjiInRun = -3;
// Half-width katakana are one byte a letter, so a letter weighs half of a kanji of two bytes:
// as many bytes of letters as of level-1 kanji tie, and a tie goes to Shift_JIS.
constexpr std::int64_t kHalfwidthLetter = 1;
constexpr std::int64_t kHalfwidthMarkAfterLetter = 1;
constexpr std::int64_t kHalfwidthMarkMisplaced = -2;
// ｦ is the particle "wo": common in sentences, but half-width text is names and words.
constexpr std::int64_t kHalfwidthWo = 0;
constexpr std::int64_t kHalfwidthSoundMarkMisplaced = -3;
// ｡｢｣､･ stand rarely in half-width text, but EUC-JP kana and punctuation read as Shift_JIS
// begin with them (A1, A4, A5).
constexpr std::int64_t kHalfwidthPunctuation = -2;
// The rows of the index hold 94 kanji each, in order of reading, so two neighbouring kanji of
// a text share one now and then (住所) but three seldom; EUC-JP half-width katakana, each
// behind the byte 8E, read as Shift_JIS are a run of kanji that all do. Every kanji of such a
// run but its first weighs this more.
constexpr std::int64_t kSameRowRunKanji = -3;
constexpr std::size_t kSameRowRunLength = 3;

// Pointers of the jis0208 index by row (ku), 94 to a row.
constexpr std::uint32_t kRowSize = 94;
constexpr std::uint32_t kSymbolRowsEnd = 2 * kRowSize;  // rows 1-2
constexpr std::uint32_t kNecRowFirst = 12 * kRowSize;   // row 13
constexpr std::uint32_t kNecRowEnd = 13 * kRowSize;
constexpr std::uint32_t kLevel1First = 15 * kRowSize;  // rows 16-47
constexpr std::uint32_t kLevel2First = 47 * kRowSize;  // rows 48-84
constexpr std::uint32_t kLevel2End = 84 * kRowSize;

bool in(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// Half-width katakana: ｦ, ｱ..ﾝ are letters; the small kana, the long vowel mark and the two
// sound marks follow letters, each only some of them.
bool is_halfwidth_letter(char32_t cp) { return cp == 0xFF66 || in(cp, 0xFF71, 0xFF9D); }
bool is_halfwidth_mark(char32_t cp) {
  return in(cp, 0xFF67, 0xFF70) || cp == 0xFF9E || cp == 0xFF9F;
}
// ｳ and the k, s, t and h rows.
bool takes_voiced_mark(char32_t cp) {
  return cp == 0xFF73 || in(cp, 0xFF76, 0xFF84) || in(cp, 0xFF8A, 0xFF8E);
}
bool takes_semi_voiced_mark(char32_t cp) { return in(cp, 0xFF8A, 0xFF8E); }
// ｧ..ｫ: ｲｪ, ｳｨ, ｸｧ, ｼｪ, ﾁｪ, ﾂｧ, ﾃｨ, ﾄｩ, ﾌｧ, and after a sound mark (ｳﾞｧ, ﾃﾞｨ).
bool takes_small_vowel(char32_t cp) {
  switch (cp) {
    case 0xFF72:
    case 0xFF73:
    case 0xFF78:
    case 0xFF7C:
    case 0xFF81:
    case 0xFF82:
    case 0xFF83:
    case 0xFF84:
    case 0xFF8C:
    case 0xFF9E:
    case 0xFF9F:
      return true;
    default:
      return false;
  }
}
// ｬ..ｮ: the i column (ｷ, ｼ, ﾁ, ﾆ, ﾋ, ﾐ, ﾘ), also voiced (ｷﾞｬ, ﾋﾟｮ).
bool takes_small_y(char32_t cp) {
  switch (cp) {
    case 0xFF77:
    case 0xFF7C:
    case 0xFF81:
    case 0xFF86:
    case 0xFF8B:
    case 0xFF90:
    case 0xFF98:
    case 0xFF9E:
    case 0xFF9F:
      return true;
    default:
      return false;
  }
}

bool is_kanji(char32_t cp) {
  return in(cp, 0x4E00, 0x9FFF) || in(cp, 0x3400, 0x4DBF) || in(cp, 0xF900, 0xFAFF) ||
         in(cp, 0x20000, 0x3FFFF);
}

}  // namespace

void ReadingScorer::weigh(std::int64_t weight, Kind kind) {
  score_.plausibility += weight;
  previous_ = kind;
}

void ReadingScorer::add_malformed() {
  ++score_.malformed;
  weigh(kMalformed, Kind::malformed);
}

void ReadingScorer::forgive_malformed_end() {
  if (previous_ != Kind::malformed) return;
  --score_.malformed;
  score_.plausibility -= kMalformed;
  previous_ = Kind::other;
}

void ReadingScorer::add_utf8_structure(std::size_t length) {
  score_.plausibility += static_cast<std::int64_t>(length) + 1;
}

void ReadingScorer::add_halfwidth(char32_t cp) {
  const char32_t before = previous_ == Kind::halfwidth ? previous_code_point_ : 0;
  const bool after_kana = is_halfwidth_letter(before) || is_halfwidth_mark(before);
  std::int64_t weight = kHalfwidthLetter;
  if (cp <= 0xFF65) {
    weight = kHalfwidthPunctuation;
  } else if (cp == 0xFF66) {
    weight = kHalfwidthWo;
  } else if (in(cp, 0xFF67, 0xFF6B)) {
    weight = takes_small_vowel(before) ? kHalfwidthMarkAfterLetter : kHalfwidthMarkMisplaced;
  } else if (in(cp, 0xFF6C, 0xFF6E)) {
    weight = takes_small_y(before) ? kHalfwidthMarkAfterLetter : kHalfwidthMarkMisplaced;
  } else if (cp == 0xFF6F || cp == 0xFF70) {  // the small tsu and the long vowel mark
    weight = after_kana ? kHalfwidthMarkAfterLetter : kHalfwidthMarkMisplaced;
  } else if (cp == 0xFF9E) {
    weight = takes_voiced_mark(before) ? kHalfwidthMarkAfterLetter : kHalfwidthSoundMarkMisplaced;
  } else if (cp == 0xFF9F) {
    weight =
        takes_semi_voiced_mark(before) ? kHalfwidthMarkAfterLetter : kHalfwidthSoundMarkMisplaced;
  }
  weigh(weight, Kind::halfwidth);
  previous_code_point_ = cp;
}

void ReadingScorer::add_kanji(char32_t cp) {
  const auto pointer = encoding::JisTables::get().jis0208_pointer(cp);
  const std::uint32_t row = pointer ? *pointer / kRowSize + 1 : 0;
  const bool after_kanji = previous_ == Kind::kanji || previous_ == Kind::rare_kanji;
  same_row_run_ = row != 0 && after_kanji && row == previous_row_ ? same_row_run_ + 1 : 1;
  previous_row_ = row;
  if (same_row_run_ == kSameRowRunLength) {
    // The second of the run is weighed again now that it is one.
    score_.plausibility += 2 * kSameRowRunKanji;
  } else if (same_row_run_ > kSameRowRunLength) {
    score_.plausibility += kSameRowRunKanji;
  }
  if (pointer && *pointer >= kLevel1First && *pointer < kLevel2First) {
    return weigh(kCommonKanji, Kind::kanji);
  }
  if (pointer && (*pointer < kLevel1First || *pointer >= kLevel2End)) {
    return weigh(kUncommonKanji, Kind::kanji);
  }
  if (previous_ != Kind::rare_kanji) {
    previous_in_run_ = false;
    return weigh(kRareKanji, Kind::rare_kanji);
  }
  // The one before joins the run: it is weighed again as part of it.
  if (!previous_in_run_) score_.plausibility += kRareKanjiInRun - kRareKanji;
  previous_in_run_ = true;
  weigh(kRareKanjiInRun, Kind::rare_kanji);
}

void ReadingScorer::add(char32_t cp) {
  if (cp < 0x80) return weigh(0, Kind::other);
  // A decoder writes U+FFFD for what it could not read; in valid text it is as rare.
  if (cp == encoding::kReplacement) return add_malformed();
  ++score_.decoded;
  if (cp <= 0x9F) return weigh(kC1Control, Kind::other);
  if (in(cp, 0x3041, 0x30FF)) return weigh(kKana, Kind::other);
  if (in(cp, 0x3000, 0x303F) || in(cp, 0xFF01, 0xFF5E)) {
    return weigh(kFullwidthPunctuation, Kind::other);
  }
  if (in(cp, 0xFF61, 0xFF9F)) return add_halfwidth(cp);
  if (in(cp, 0xE000, 0xF8FF)) return weigh(kPrivateUse, Kind::other);
  if (is_kanji(cp)) return add_kanji(cp);
  const auto pointer = encoding::JisTables::get().jis0208_pointer(cp);
  const bool symbol =
      pointer && (*pointer < kSymbolRowsEnd || (*pointer >= kNecRowFirst && *pointer < kNecRowEnd));
  weigh(symbol ? kJisSymbol : 0, Kind::other);
}

ReadingScore score_decoded_text(std::string_view decoded, bool end_may_be_cut) {
  ReadingScorer scorer;
  std::size_t pos = 0;
  while (pos < decoded.size()) {
    scorer.add(encoding::next_utf8(decoded, pos));
  }
  if (end_may_be_cut) scorer.forgive_malformed_end();
  return scorer.score();
}

ReadingScore score_utf8_reading(std::string_view bytes, bool end_may_be_cut) {
  ReadingScorer scorer;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    switch (encoding::read_utf8(bytes, pos, cp)) {
      case encoding::Utf8Read::complete:
        scorer.add(cp);
        if (cp >= 0x80) scorer.add_utf8_structure(pos - start);
        break;
      case encoding::Utf8Read::malformed:
        scorer.add_malformed();
        break;
      case encoding::Utf8Read::cut_at_end:
        if (!end_may_be_cut) scorer.add_malformed();
        break;
    }
  }
  return scorer.score();
}

}  // namespace gridlark
