// Arbitrary file heads and later chunks for the import's encoding decision. Properties: a
// byte-order mark decides alone, only at the start of the file, and is the only thing ever
// skipped; a head of ASCII reads as UTF-8 and a later chunk of ASCII decides nothing; text that
// is valid UTF-8 reads as UTF-8; the UTF-8 check agrees with an independent validator, a cut at
// the end meaning exactly "valid once the unfinished last character is dropped".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/process_arguments.h"
#include "fuzz_check.h"
#include "invoke/import/encoding_detection.h"

namespace {

using gridlark::Utf8Check;
using gridlark::encoding::Encoding;
using gridlark::fuzz::check;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether `bytes` ends in the first one to three bytes of a longer, otherwise valid character.
bool valid_but_cut(std::string_view bytes) {
  for (std::size_t cut = 1; cut <= 3 && cut <= bytes.size(); ++cut) {
    const std::string_view head = bytes.substr(0, bytes.size() - cut);
    const std::string_view tail = bytes.substr(bytes.size() - cut);
    if (!gridlark::is_valid_utf8(head)) continue;
    // Some completion of the tail must be a valid character: try the continuation bytes that
    // the strictest leads allow.
    for (unsigned extra = 0x80; extra <= 0xBF; ++extra) {
      char buffer[4] = {};
      for (std::size_t i = 0; i < cut; ++i) buffer[i] = tail[i];
      std::size_t length = cut;
      while (length < 4) {
        buffer[length++] = static_cast<char>(extra);
        if (gridlark::is_valid_utf8(std::string_view(buffer, length))) return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const bool valid = gridlark::is_valid_utf8(head);
  const Utf8Check utf8 = gridlark::check_utf8(head);
  check((utf8 == Utf8Check::valid) == valid, "the UTF-8 check agrees on validity");
  if (utf8 == Utf8Check::cut_at_end) check(valid_but_cut(head), "a cut is only an unfinished end");

  bool ascii = true;
  for (char c : head) ascii = ascii && static_cast<unsigned char>(c) < 0x80U;
  check(gridlark::is_ascii(head) == ascii, "the ASCII check agrees");

  const auto decision = gridlark::decide_encoding(head);
  if (starts_with(head, "\xFE\xFF")) {
    check(decision.encoding == Encoding::Utf16Be && decision.mark_length == 2, "FE FF is UTF-16BE");
  } else if (starts_with(head, "\xFF\xFE")) {
    check(decision.encoding == Encoding::Utf16Le && decision.mark_length == 2, "FF FE is UTF-16LE");
  } else if (starts_with(head, "\xEF\xBB\xBF")) {
    check(decision.encoding == Encoding::Utf8 && decision.mark_length == 3, "EF BB BF is UTF-8");
  } else {
    check(decision.mark_length == 0, "no mark, nothing skipped");
    check(decision.encoding != Encoding::Utf16Le && decision.encoding != Encoding::Utf16Be,
          "UTF-16 only by its mark");
    if (ascii || valid) check(decision.encoding == Encoding::Utf8, "valid UTF-8 reads as UTF-8");
  }
  // A later chunk: no mark, never UTF-16, and nothing decided while it is all ASCII.
  const auto later = gridlark::decide_chunk_encoding(head, false);
  check(later.has_value() != ascii, "a later chunk decides exactly when it is not ASCII");
  if (later) {
    check(later->mark_length == 0, "a later chunk has no mark");
    check(later->encoding == Encoding::Utf8 || later->encoding == Encoding::ShiftJis ||
              later->encoding == Encoding::EucJp,
          "a chunk decides among three");
    if (valid) check(later->encoding == Encoding::Utf8, "valid UTF-8 reads as UTF-8");
  }
  return 0;
}
