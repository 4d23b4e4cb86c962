// How plausible one reading of a file's bytes is as text that someone wrote in Japanese or in
// UTF-8. Bytes of one Japanese encoding read by the decoder of another rarely give errors
// alone: they give text that nobody writes (runs of rare kanji, user-defined characters, C1
// controls, sound marks after letters that take none, lone half-width punctuation). So every
// character read is weighed by how often such a character stands in ordinary text, and the
// reading with the higher sum is the more plausible one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gridlark {

struct ReadingScore {
  // The sum of the characters' weights: higher is more plausible.
  std::int64_t plausibility = 0;
  // Characters that did not decode (U+FFFD from a decoder, a malformed UTF-8 sequence).
  std::size_t malformed = 0;
  // Characters above U+007F that decoded whole.
  std::size_t decoded = 0;
};

// Weighs characters one at a time in text order; a character's weight may depend on the one
// before it (a sound mark after a letter, a rare kanji after another).
class ReadingScorer {
 public:
  // A character that decoded whole; ASCII weighs nothing and ends every run.
  void add(char32_t code_point);
  // A byte sequence that did not decode. In UTF-8 text written by a decoder this is U+FFFD.
  void add_malformed();
  // Takes back a malformed character at the very end of the text: text cut from a longer one
  // may end inside a character that the next part completes.
  void forgive_malformed_end();
  // UTF-8 structure: a multi-byte sequence of `length` bytes that decoded whole is evidence
  // by itself, since the bytes of other encodings seldom happen to form one.
  void add_utf8_structure(std::size_t length);

  const ReadingScore& score() const { return score_; }

 private:
  enum class Kind : std::uint8_t {
    other,
    malformed,
    halfwidth,
    kanji,
    rare_kanji,
  };
  void weigh(std::int64_t weight, Kind kind);
  void add_halfwidth(char32_t code_point);
  void add_kanji(char32_t code_point);

  ReadingScore score_;
  Kind previous_ = Kind::other;
  std::int64_t previous_weight_ = 0;
  // Whether the rare kanji before this one was already weighed as part of a run.
  bool previous_in_run_ = false;
  // The index row of the kanji before, when the character before is one (0 outside the index).
  std::uint32_t previous_row_ = 0;
  // The character before, when it is half-width katakana.
  char32_t previous_code_point_ = 0;
  // How many kanji in a row, this one included, come from that one index row.
  std::size_t same_row_run_ = 0;
};

// The score of text written by a decoder (well-formed UTF-8, every U+FFFD an error); with
// `end_may_be_cut` a U+FFFD at its very end is not counted.
ReadingScore score_decoded_text(std::string_view decoded, bool end_may_be_cut);

// The score of `bytes` read as UTF-8, with its structure. With `end_may_be_cut` a sequence
// that the end of the text cuts short counts for nothing.
ReadingScore score_utf8_reading(std::string_view bytes, bool end_may_be_cut);

}  // namespace gridlark
