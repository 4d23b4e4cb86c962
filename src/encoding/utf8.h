// UTF-8 helpers shared by the decoders, the encoders and the checks of text from outside:
// writing a code point, reading one code point at a time with the standard's UTF-8 decoder
// error handling, and checking a whole text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gridlark::encoding {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends `cp` (a Unicode scalar value) as UTF-8.
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    const char bytes[2] = {static_cast<char>(0xC0 | (cp >> 6)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 2);
  } else if (cp < 0x10000) {
    const char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[4] = {
        static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 4);
  }
}

// How one UTF-8 sequence read: whole, malformed, or cut short by the end of the text.
enum class Utf8Read { complete, malformed, cut_at_end };

// Reads the sequence that starts at text[pos] (pos < text.size()) into `cp` (set only when
// complete) and advances `pos` past the bytes it consumed, which is what the standard's
// decoder consumes: for a malformed sequence, the bytes up to, not including, the first byte
// that does not fit, which is then read again as the start of the next sequence; for a
// sequence cut by the end of the text, all of its bytes.
inline Utf8Read read_utf8(std::string_view text, std::size_t& pos, char32_t& cp) {
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte_at(pos++);
  if (lead < 0x80) {
    cp = lead;
    return Utf8Read::complete;
  }
  unsigned needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;  // no overlong forms
    if (lead == 0xED) upper = 0x9F;  // no surrogates
    needed = 2;
    value = lead & 0xFu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;  // no overlong forms
    if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    needed = 3;
    value = lead & 0x7u;
  } else {
    return Utf8Read::malformed;
  }
  for (unsigned seen = 0; seen < needed; ++seen) {
    if (pos >= text.size()) return Utf8Read::cut_at_end;
    const unsigned char b = byte_at(pos);
    if (b < lower || b > upper) return Utf8Read::malformed;  // b is read again by the next call
    lower = 0x80;
    upper = 0xBF;
    value = (value << 6) | (b & 0x3Fu);
    ++pos;
  }
  cp = value;
  return Utf8Read::complete;
}

// Reads the code point that starts at text[pos] (pos < text.size()) as read_utf8 does; a
// malformed or cut sequence gives U+FFFD (one for all of a cut sequence's bytes).
inline char32_t next_utf8(std::string_view text, std::size_t& pos) {
  char32_t cp = kReplacement;
  return read_utf8(text, pos, cp) == Utf8Read::complete ? cp : kReplacement;
}

enum class Utf8Check {
  valid,
  // Valid up to an unfinished sequence at the very end (a character cut by a sample limit).
  cut_at_end,
  invalid,
};

// Checks `bytes` against the standard's UTF-8 rules (no overlong forms, no surrogates, nothing
// above U+10FFFF). Whether an unfinished sequence at the end is acceptable is the caller's
// call: a sample cut from a longer text may end inside a character.
Utf8Check check_utf8(std::string_view bytes) noexcept;

}  // namespace gridlark::encoding
