#include "invoke/encoding_detection.h"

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
  const DecodeScore e = score(euc);
  const DecodeScore s = score(sjis);
  if (e.replacements != s.replacements) {
    return e.replacements < s.replacements ? Encoding::EucJp : Encoding::ShiftJis;
  }
  return e.halfwidth_katakana < s.halfwidth_katakana ? Encoding::EucJp : Encoding::ShiftJis;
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
  // of ASCII names over rows of Shift_JIS text is common), so the first line that holds a
  // non-ASCII byte decides instead.
  std::size_t at = first_sample;
  while (at < head.size() && static_cast<unsigned char>(head[at]) < 0x80) ++at;
  if (at == head.size()) return {Encoding::Utf8, 0};
  std::size_t begin = at;
  while (begin > 0 && !is_line_break(head[begin - 1])) --begin;
  std::size_t end = at;
  while (end < head.size() && !is_line_break(head[end])) ++end;
  // A byte above 0x7F that follows only ASCII starts a character in all three candidates, so a
  // sample may start there when the line's own first bytes are all ASCII.
  const std::size_t from = at - begin < kEncodingSampleLimit ? begin : at;
  return sample_decision(head, from, end);
}

}  // namespace gridlark
