#include "invoke/import/encoding_detection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace gridlark {

using encoding::Encoding;

namespace {

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// Counts U+FFFD and halfwidth katakana in UTF-8 text made by a decoder (always well formed).
struct DecodeScore {
  std::size_t replacements = 0;
  std::size_t halfwidth_katakana = 0;
};

DecodeScore score(std::string_view text) {
  DecodeScore s;
  // U+FFFD is EF BF BD; U+FF61..U+FF7F is EF BD A1..BF and U+FF80..U+FF9F EF BE 80..9F.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) != 0xEF) continue;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b1 == 0xBF && b2 == 0xBD) ++s.replacements;
    if ((b1 == 0xBD && b2 >= 0xA1 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0x9F)) {
      ++s.halfwidth_katakana;
    }
    i += 2;
  }
  return s;
}

Encoding japanese_by_score(const DecodeScore& euc, const DecodeScore& sjis) {
  if (euc.replacements != sjis.replacements) {
    return euc.replacements < sjis.replacements ? Encoding::EucJp : Encoding::ShiftJis;
  }
  return euc.halfwidth_katakana < sjis.halfwidth_katakana ? Encoding::EucJp : Encoding::ShiftJis;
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

// The part of `head` from its first byte above 0x7F (at `from`, after nothing but ASCII) to
// its last byte below 0x80 after it. Both ends lie between two characters in all three
// candidate encodings (a byte below 0x80 is never the lead or middle of a character in any of
// them), so neither a cut at the end of the chunk nor the ASCII before it adds an error to
// one decoding but not to another. Without such a byte the text runs to the end of the head.
std::string_view non_ascii_text(std::string_view head, std::size_t from) {
  std::size_t end = head.size();
  while (end > from && static_cast<unsigned char>(head[end - 1]) >= 0x80) --end;
  if (end == from) end = head.size();
  return head.substr(from, end - from);
}

// The sample of the line [begin, end) of `head`, starting at `from` (a position in the line).
EncodingDecision sample_decision(std::string_view head, std::size_t from, std::size_t end) {
  const std::size_t available = end - from;
  const std::size_t length = std::min(available, kEncodingSampleLimit);
  return {decide_sample_encoding(head.substr(from, length), available > length), 0};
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

Encoding choose_japanese_encoding(std::string_view sample) {
  std::string euc;
  std::string sjis;
  encoding::decode(Encoding::EucJp, sample, euc);
  encoding::decode(Encoding::ShiftJis, sample, sjis);
  return japanese_by_score(score(euc), score(sjis));
}

Encoding decide_sample_encoding(std::string_view sample, bool cut_by_limit) {
  const Utf8Check check = check_utf8(sample);
  if (check == Utf8Check::valid || (check == Utf8Check::cut_at_end && cut_by_limit)) {
    return Encoding::Utf8;
  }
  return choose_japanese_encoding(sample);
}

EncodingDecision decide_encoding(std::string_view head) {
  if (const auto mark = byte_order_mark(head)) return *mark;

  const std::size_t first_end = static_cast<std::size_t>(
      std::find_if(head.begin(), head.end(), is_line_break) - head.begin());
  const std::size_t first_sample = std::min(first_end, kEncodingSampleLimit);
  if (!is_ascii(head.substr(0, first_sample))) return sample_decision(head, 0, first_end);

  // An ASCII sample says nothing about the Japanese characters that may follow (a header line
  // of ASCII names over rows of Shift_JIS text is common), so the rest of the head decides.
  const std::size_t at = first_sample + first_non_ascii(head.substr(first_sample));
  if (at == head.size()) return {Encoding::Utf8, 0};
  return {decide_text_encoding(non_ascii_text(head, at)), 0};
}

Encoding decide_text_encoding(std::string_view text) {
  // Valid UTF-8 has no replacement at all, which no other decoding can beat.
  if (check_utf8(text) == Utf8Check::valid) return Encoding::Utf8;
  std::string utf8;
  encoding::decode(Encoding::Utf8, text, utf8);
  const std::size_t utf8_errors = score(utf8).replacements;
  std::string euc;
  std::string sjis;
  encoding::decode(Encoding::EucJp, text, euc);
  encoding::decode(Encoding::ShiftJis, text, sjis);
  const DecodeScore e = score(euc);
  const DecodeScore s = score(sjis);
  if (utf8_errors <= e.replacements && utf8_errors <= s.replacements) return Encoding::Utf8;
  return japanese_by_score(e, s);
}

}  // namespace gridlark
