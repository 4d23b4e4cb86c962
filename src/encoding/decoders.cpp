// The decoders of the encoding standard for the encodings that the import reads. Each is a
// direct rendering of the standard's handler, unrolled into a loop over the bytes: "restore
// byte to ioQueue" becomes "do not advance past it", and every error becomes U+FFFD.
#include <cstddef>
#include <cstdint>

#include "encoding/encoding.h"
#include "encoding/jis_tables.h"
#include "encoding/utf8.h"

namespace gridlark::encoding {
namespace {

constexpr char32_t kHalfwidthKatakanaFirst = 0xFF61;
constexpr char32_t kShiftJisEudcFirstPointer = 8836;
constexpr char32_t kShiftJisEudcLastPointer = 10715;
constexpr char32_t kPrivateUseFirst = 0xE000;

bool is_ascii(unsigned char b) { return b < 0x80; }
bool in_range(unsigned b, unsigned first, unsigned last) { return b >= first && b <= last; }

// Copies a run of ASCII bytes starting at `pos` in one append; ASCII is the common case in
// CSV text of every encoding read here.
void copy_ascii_run(std::string_view bytes, std::size_t& pos, std::string& out) {
  const std::size_t start = pos;
  while (pos < bytes.size() && is_ascii(static_cast<unsigned char>(bytes[pos]))) ++pos;
  out.append(bytes.data() + start, pos - start);
}

void decode_utf8(std::string_view bytes, std::string& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    copy_ascii_run(bytes, pos, out);
    if (pos < bytes.size()) append_utf8(out, next_utf8(bytes, pos));
  }
}

bool is_leading_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_trailing_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void decode_utf16(std::string_view bytes, bool big_endian, std::string& out) {
  std::size_t pos = 0;
  std::uint32_t leading_surrogate = 0;  // 0: none
  while (pos + 1 < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    pos += 2;
    const std::uint32_t unit =
        big_endian ? (std::uint32_t{first} << 8) | second : (std::uint32_t{second} << 8) | first;
    if (leading_surrogate != 0) {
      const std::uint32_t lead = leading_surrogate;
      leading_surrogate = 0;
      if (is_trailing_surrogate(unit)) {
        append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // The unit that broke the pair is read again on its own.
      pos -= 2;
      append_utf8(out, kReplacement);
      continue;
    }
    if (is_leading_surrogate(unit)) {
      leading_surrogate = unit;
    } else if (is_trailing_surrogate(unit)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  // A last odd byte and a leading surrogate without its partner end in one error together.
  if (pos < bytes.size() || leading_surrogate != 0) append_utf8(out, kReplacement);
}

void decode_shift_jis(std::string_view bytes, std::string& out) {
  const JisTables& tables = JisTables::get();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    copy_ascii_run(bytes, pos, out);
    if (pos >= bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[pos++]);
    if (byte == 0x80) {
      append_utf8(out, byte);
    } else if (in_range(byte, 0xA1, 0xDF)) {
      append_utf8(out, kHalfwidthKatakanaFirst - 0xA1 + byte);
    } else if (in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC)) {
      if (pos >= bytes.size()) {
        append_utf8(out, kReplacement);
        break;
      }
      const unsigned leading = byte;
      const auto trailing = static_cast<unsigned char>(bytes[pos]);
      const unsigned offset = trailing < 0x7F ? 0x40 : 0x41;
      const unsigned leading_offset = leading < 0xA0 ? 0x81 : 0xC1;
      char32_t code_point = 0;
      if (in_range(trailing, 0x40, 0x7E) || in_range(trailing, 0x80, 0xFC)) {
        const std::uint32_t pointer = (leading - leading_offset) * 188 + trailing - offset;
        if (pointer >= kShiftJisEudcFirstPointer && pointer <= kShiftJisEudcLastPointer) {
          code_point = kPrivateUseFirst - kShiftJisEudcFirstPointer + pointer;
        } else {
          code_point = tables.jis0208_code_point(pointer);
        }
      }
      if (code_point != 0) {
        ++pos;
        append_utf8(out, code_point);
      } else {
        if (!is_ascii(trailing)) ++pos;  // an ASCII trailing byte is read again
        append_utf8(out, kReplacement);
      }
    } else {
      append_utf8(out, kReplacement);
    }
  }
}

void decode_euc_jp(std::string_view bytes, std::string& out) {
  const JisTables& tables = JisTables::get();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    copy_ascii_run(bytes, pos, out);
    if (pos >= bytes.size()) break;
    unsigned leading = static_cast<unsigned char>(bytes[pos++]);
    if (!(leading == 0x8E || leading == 0x8F || in_range(leading, 0xA1, 0xFE))) {
      append_utf8(out, kReplacement);
      continue;
    }
    bool jis0212 = false;
    if (pos >= bytes.size()) {
      append_utf8(out, kReplacement);
      break;
    }
    auto byte = static_cast<unsigned char>(bytes[pos]);
    if (leading == 0x8E && in_range(byte, 0xA1, 0xDF)) {
      ++pos;
      append_utf8(out, kHalfwidthKatakanaFirst - 0xA1 + byte);
      continue;
    }
    if (leading == 0x8F && in_range(byte, 0xA1, 0xFE)) {
      // A three-byte jis0212 character: the second byte becomes the leading byte.
      ++pos;
      jis0212 = true;
      leading = byte;
      if (pos >= bytes.size()) {
        append_utf8(out, kReplacement);
        break;
      }
      byte = static_cast<unsigned char>(bytes[pos]);
    }
    char32_t code_point = 0;
    if (in_range(leading, 0xA1, 0xFE) && in_range(byte, 0xA1, 0xFE)) {
      const std::uint32_t pointer = (leading - 0xA1) * 94 + byte - 0xA1;
      code_point =
          jis0212 ? tables.jis0212_code_point(pointer) : tables.jis0208_code_point(pointer);
    }
    if (code_point != 0) {
      ++pos;
      append_utf8(out, code_point);
    } else {
      if (!is_ascii(byte)) ++pos;  // an ASCII byte is read again
      append_utf8(out, kReplacement);
    }
  }
}

}  // namespace

void decode(Encoding encoding, std::string_view bytes, std::string& out) {
  switch (encoding) {
    case Encoding::Utf8:
      decode_utf8(bytes, out);
      return;
    case Encoding::Utf16Le:
      decode_utf16(bytes, false, out);
      return;
    case Encoding::Utf16Be:
      decode_utf16(bytes, true, out);
      return;
    case Encoding::ShiftJis:
      decode_shift_jis(bytes, out);
      return;
    case Encoding::EucJp:
      decode_euc_jp(bytes, out);
      return;
  }
}

}  // namespace gridlark::encoding
