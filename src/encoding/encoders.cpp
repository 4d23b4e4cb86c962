// The Shift_JIS and EUC-JP encoders of the encoding standard, used by the CSV export. A code
// point that the encoding cannot represent is written as a decimal numeric character
// reference, the standard's "html" error mode, so that no character is lost silently.
#include <charconv>
#include <cstddef>

#include "common/fatal.h"
#include "encoding/encoding.h"
#include "encoding/jis_tables.h"
#include "encoding/utf8.h"

namespace gridlark::encoding {
namespace {

constexpr char32_t kYenSign = 0x00A5;
constexpr char32_t kOverline = 0x203E;
constexpr char32_t kMinusSign = 0x2212;
constexpr char32_t kFullwidthHyphenMinus = 0xFF0D;
constexpr char32_t kHalfwidthKatakanaFirst = 0xFF61;
constexpr char32_t kHalfwidthKatakanaLast = 0xFF9F;

void put(std::string& out, unsigned byte) { out.push_back(static_cast<char>(byte)); }

void put_character_reference(std::string& out, char32_t cp) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, std::uint32_t{cp}).ptr;
  out.append("&#");
  out.append(digits, static_cast<std::size_t>(end - digits));
  out.push_back(';');
}

void encode_shift_jis_code_point(const JisTables& tables, char32_t cp, std::string& out) {
  if (cp < 0x80 || cp == 0x80) return put(out, cp);
  if (cp == kYenSign) return put(out, 0x5C);
  if (cp == kOverline) return put(out, 0x7E);
  if (cp >= kHalfwidthKatakanaFirst && cp <= kHalfwidthKatakanaLast) {
    return put(out, cp - kHalfwidthKatakanaFirst + 0xA1);
  }
  if (cp == kMinusSign) cp = kFullwidthHyphenMinus;
  const auto pointer = tables.shift_jis_pointer(cp);
  if (!pointer) return put_character_reference(out, cp);
  const unsigned leading = *pointer / 188u;
  const unsigned leading_offset = leading < 0x1F ? 0x81 : 0xC1;
  const unsigned trailing = *pointer % 188u;
  const unsigned offset = trailing < 0x3F ? 0x40 : 0x41;
  put(out, leading + leading_offset);
  put(out, trailing + offset);
}

void encode_euc_jp_code_point(const JisTables& tables, char32_t cp, std::string& out) {
  if (cp < 0x80) return put(out, cp);
  if (cp == kYenSign) return put(out, 0x5C);
  if (cp == kOverline) return put(out, 0x7E);
  if (cp >= kHalfwidthKatakanaFirst && cp <= kHalfwidthKatakanaLast) {
    put(out, 0x8E);
    return put(out, cp - kHalfwidthKatakanaFirst + 0xA1);
  }
  if (cp == kMinusSign) cp = kFullwidthHyphenMinus;
  // jis0208 only: the EUC-JP encoder never writes jis0212 characters.
  const auto pointer = tables.jis0208_pointer(cp);
  if (!pointer) return put_character_reference(out, cp);
  put(out, *pointer / 94u + 0xA1);
  put(out, *pointer % 94u + 0xA1);
}

template <typename EncodeOne>
void encode_text(std::string_view text, std::string& out, EncodeOne encode_one) {
  const JisTables& tables = JisTables::get();
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII maps to itself in both encodings: copy runs of it whole.
    const std::size_t start = pos;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    out.append(text.data() + start, pos - start);
    if (pos < text.size()) encode_one(tables, next_utf8(text, pos), out);
  }
}

}  // namespace

void encode(Encoding encoding, std::string_view text, std::string& out) {
  switch (encoding) {
    case Encoding::ShiftJis:
      return encode_text(text, out, encode_shift_jis_code_point);
    case Encoding::EucJp:
      return encode_text(text, out, encode_euc_jp_code_point);
    case Encoding::Utf8:
      out.append(text);
      return;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      break;
  }
  fatal("encode: the export writes no UTF-16");
}

}  // namespace gridlark::encoding
