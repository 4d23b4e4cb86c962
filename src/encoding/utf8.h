// UTF-8 helpers shared by the decoders and encoders: writing a code point, and reading one
// code point at a time with the standard's UTF-8 decoder error handling.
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

// Reads the code point that starts at text[pos] (pos < text.size()) and advances `pos` past
// the bytes it consumed. A malformed sequence gives U+FFFD and consumes what the standard's
// decoder consumes: the bytes up to, not including, the first byte that does not fit, which is
// then read again as the start of the next sequence; a sequence cut by the end of the text
// gives one U+FFFD for all of its bytes.
inline char32_t next_utf8(std::string_view text, std::size_t& pos) {
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte_at(pos++);
  if (lead < 0x80) return lead;
  unsigned needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    needed = 2;
    cp = lead & 0xFu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    needed = 3;
    cp = lead & 0x7u;
  } else {
    return kReplacement;
  }
  for (unsigned seen = 0; seen < needed; ++seen) {
    if (pos >= text.size()) return kReplacement;
    const unsigned char b = byte_at(pos);
    if (b < lower || b > upper) return kReplacement;  // b is read again by the next call
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
    ++pos;
  }
  return cp;
}

}  // namespace gridlark::encoding
