// Arbitrary bytes through every decoder. Properties: the text is valid UTF-8 and holds at most
// one character per input byte; valid UTF-8 passes the UTF-8 decoder unchanged, and ASCII every
// decoder; the two UTF-16 decoders agree on byte-swapped input.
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

std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

bool is_ascii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80U) return false;
  }
  return true;
}

std::string decoded(Encoding encoding, std::string_view bytes) {
  std::string out;
  gridlark::encoding::decode(encoding, bytes, out);
  check(gridlark::is_valid_utf8(out), "decoded text is valid UTF-8");
  check(count_code_points(out) <= bytes.size(), "at most one character per byte");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool ascii = is_ascii(bytes);
  for (auto encoding : {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp}) {
    const std::string text = decoded(encoding, bytes);
    if (ascii) check(text == bytes, "ASCII decodes to itself");
  }
  if (gridlark::is_valid_utf8(bytes)) {
    check(decoded(Encoding::Utf8, bytes) == bytes, "valid UTF-8 decodes to itself");
  }
  std::string swapped(bytes);
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  check(decoded(Encoding::Utf16Le, bytes) == decoded(Encoding::Utf16Be, swapped),
        "UTF-16LE and UTF-16BE agree on swapped bytes");
  // Appending keeps what the output already held.
  std::string out = "kept";
  gridlark::encoding::decode(Encoding::ShiftJis, bytes, out);
  check(out.rfind("kept", 0) == 0, "decode appends");
  return 0;
}
