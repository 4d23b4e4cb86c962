#include <cstdint>
#include <cstring>

#include "encoding/utf8.h"

namespace gridlark::encoding {

Utf8Check check_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII are the common case; skip them eight at a time.
    if (pos + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        pos += 8;
        continue;
      }
    }
    char32_t cp = 0;
    switch (read_utf8(bytes, pos, cp)) {
      case Utf8Read::complete:
        break;
      case Utf8Read::malformed:
        return Utf8Check::invalid;
      case Utf8Read::cut_at_end:
        return Utf8Check::cut_at_end;
    }
  }
  return Utf8Check::valid;
}

}  // namespace gridlark::encoding
