#include "invoke/import/encoding_detection.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "invoke/import/reading_score.h"

namespace gridlark {

using encoding::Encoding;

namespace {

// A stray byte or two (a character written by a program in another encoding, a line cut short)
// must not turn a UTF-8 file into mojibake, and the bytes of the Japanese encodings seldom form
// a valid UTF-8 sequence: at this many whole sequences per malformed one the text is UTF-8
// without weighing what it says.
constexpr std::size_t kUtf8SequencesPerStrayByte = 4;

ReadingScore japanese_reading(Encoding e, std::string_view text, bool end_may_be_cut) {
  std::string decoded;
  encoding::decode(e, text, decoded);
  return score_decoded_text(decoded, end_may_be_cut);
}

std::size_t malformed_in(Encoding e, std::string_view bytes) {
  std::string decoded;
  encoding::decode(e, bytes, decoded);
  return score_decoded_text(decoded, false).malformed;
}

// The offset of the first byte above 0x7F in `bytes`, or its size.
std::size_t first_non_ascii(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// The part of `chunk` from its first byte above 0x7F (at `from`, after nothing but ASCII) to
// its last byte below 0x80 after it. Both ends lie between two characters in all three
// candidate encodings (a byte below 0x80 is never the lead or middle of a character in any of
// them), so neither a cut at the end of the chunk nor the ASCII before it adds an error to one
// decoding but not to another. Without such a byte the text runs to the end of the chunk, and
// its last character may be cut there (`may_be_cut`).
struct NonAsciiText {
  std::string_view text;
  bool may_be_cut = false;
};

NonAsciiText non_ascii_text(std::string_view chunk, std::size_t from) {
  std::size_t end = chunk.size();
  while (end > from && static_cast<unsigned char>(chunk[end - 1]) >= 0x80) --end;
  if (end == from) return {chunk.substr(from), true};
  return {chunk.substr(from, end - from), false};
}

// EF BB BF is also 鏤 and the first byte of 94 kanji in EUC-JP: a file that begins with it is
// UTF-8 with a mark unless what follows the mark is not UTF-8 and the whole text, the mark's
// bytes with it, reads better in one of the Japanese encodings, which reads the mark's bytes as
// text (in Shift_JIS EF BB is no character).
EncodingDecision utf8_mark_or_japanese(const EncodingDecision& mark, const NonAsciiText& part) {
  const Utf8Check after_mark = check_utf8(part.text.substr(mark.mark_length));
  if (after_mark == Utf8Check::valid || (part.may_be_cut && after_mark == Utf8Check::cut_at_end)) {
    return mark;
  }
  const Encoding reading = decide_text_encoding(part.text, part.may_be_cut);
  if (reading == Encoding::Utf8) return mark;
  // The mark's bytes and the byte after them, which completes a character in EUC-JP.
  const std::string_view head = part.text.substr(0, mark.mark_length + 1);
  return malformed_in(reading, head) == 0 ? EncodingDecision{reading, 0} : mark;
}

}  // namespace

std::optional<EncodingDecision> byte_order_mark(std::string_view bytes) noexcept {
  if (bytes.starts_with("\xFE\xFF")) return EncodingDecision{Encoding::Utf16Be, 2};
  if (bytes.starts_with("\xFF\xFE")) return EncodingDecision{Encoding::Utf16Le, 2};
  if (bytes.starts_with("\xEF\xBB\xBF")) return EncodingDecision{Encoding::Utf8, 3};
  return std::nullopt;
}

bool is_ascii(std::string_view bytes) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

std::optional<EncodingDecision> decide_chunk_encoding(std::string_view chunk, bool first_chunk) {
  const std::size_t at = first_non_ascii(chunk);
  const std::optional<EncodingDecision> mark = first_chunk ? byte_order_mark(chunk) : std::nullopt;
  if (mark && mark->encoding != Encoding::Utf8) return *mark;
  if (at == chunk.size()) return std::nullopt;
  const NonAsciiText part = non_ascii_text(chunk, at);
  if (mark) return utf8_mark_or_japanese(*mark, part);
  return EncodingDecision{decide_text_encoding(part.text, part.may_be_cut), 0};
}

EncodingDecision decide_encoding(std::string_view head) {
  return decide_chunk_encoding(head, true).value_or(EncodingDecision{Encoding::Utf8, 0});
}

Encoding decide_text_encoding(std::string_view text, bool end_may_be_cut) {
  const Utf8Check check = check_utf8(text);
  if (check == Utf8Check::valid || (end_may_be_cut && check == Utf8Check::cut_at_end)) {
    return Encoding::Utf8;
  }
  const ReadingScore utf8 = score_utf8_reading(text, end_may_be_cut);
  if (utf8.decoded >= kUtf8SequencesPerStrayByte * utf8.malformed) return Encoding::Utf8;
  // As plausible both ways: Shift_JIS, then EUC-JP, and invalid UTF-8 only when it reads
  // better than both.
  Encoding best = Encoding::ShiftJis;
  std::int64_t best_score = japanese_reading(Encoding::ShiftJis, text, end_may_be_cut).plausibility;
  const std::int64_t euc = japanese_reading(Encoding::EucJp, text, end_may_be_cut).plausibility;
  if (euc > best_score) {
    best = Encoding::EucJp;
    best_score = euc;
  }
  return utf8.plausibility > best_score ? Encoding::Utf8 : best;
}

EncodingDecision line_encoding(Encoding file_encoding, std::string_view line) {
  const EncodingDecision own{file_encoding, 0};
  if (file_encoding == Encoding::Utf8) return own;
  const auto mark = byte_order_mark(line);
  if (!mark) return own;
  return malformed_in(mark->encoding, line.substr(mark->mark_length)) == 0 ? *mark : own;
}

}  // namespace gridlark
