#include "invoke/import/encoding_detection.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace gridlark {

using encoding::Encoding;

namespace {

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

bool ends_in_replacement(std::string_view decoded) { return decoded.ends_with("\xEF\xBF\xBD"); }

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
  if (first_chunk) {
    if (const auto mark = byte_order_mark(chunk)) return *mark;
  }
  const std::size_t at = first_non_ascii(chunk);
  if (at == chunk.size()) return std::nullopt;
  const NonAsciiText part = non_ascii_text(chunk, at);
  return EncodingDecision{decide_text_encoding(part.text, part.may_be_cut), 0};
}

EncodingDecision decide_encoding(std::string_view head) {
  return decide_chunk_encoding(head, true).value_or(EncodingDecision{Encoding::Utf8, 0});
}

Encoding decide_text_encoding(std::string_view text, bool end_may_be_cut) {
  // Valid UTF-8 has no replacement at all, which no other decoding can beat.
  const Utf8Check check = check_utf8(text);
  if (check == Utf8Check::valid || (end_may_be_cut && check == Utf8Check::cut_at_end)) {
    return Encoding::Utf8;
  }
  const auto scored = [&](Encoding e) {
    std::string decoded;
    encoding::decode(e, text, decoded);
    DecodeScore s = score(decoded);
    if (end_may_be_cut && s.replacements > 0 && ends_in_replacement(decoded)) --s.replacements;
    return s;
  };
  const DecodeScore u = scored(Encoding::Utf8);
  const DecodeScore e = scored(Encoding::EucJp);
  const DecodeScore s = scored(Encoding::ShiftJis);
  if (u.replacements <= e.replacements && u.replacements <= s.replacements) return Encoding::Utf8;
  return japanese_by_score(e, s);
}

}  // namespace gridlark
