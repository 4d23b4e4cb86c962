// Arbitrary bytes as the UTF-8 text of an export through the Japanese encoders. Properties:
// what an encoder writes always decodes without a replacement character (a character the
// encoding lacks becomes an ASCII character reference, never a stray byte); ASCII text is
// written unchanged; the UTF-8 "encoder" is the identity.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/process_arguments.h"
#include "encoding/encoding.h"
#include "fuzz_check.h"

namespace {

using gridlark::encoding::Encoding;
using gridlark::fuzz::check;

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool is_ascii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80U) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool ascii = is_ascii(text);
  for (auto encoding : {Encoding::ShiftJis, Encoding::EucJp}) {
    std::string bytes;
    gridlark::encoding::encode(encoding, text, bytes);
    if (ascii) check(bytes == text, "ASCII is written unchanged");
    std::string back;
    gridlark::encoding::decode(encoding, bytes, back);
    check(gridlark::is_valid_utf8(back), "the written bytes decode to valid UTF-8");
    check(back.find(kReplacementUtf8) == std::string::npos,
          "the written bytes decode without a replacement character");
  }
  std::string same;
  gridlark::encoding::encode(Encoding::Utf8, text, same);
  check(same == text, "UTF-8 is written as it is");
  return 0;
}
