// Which decoder an imported CSV file is read with, decided once per file from its first bytes:
// a byte-order mark if there is one, else whether a sample of the first line is UTF-8, else
// the Japanese encoding that decodes that sample with the fewer errors; after a first line of
// pure ASCII, the decoding of all the non-ASCII text of the first chunk with the fewest errors.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "encoding/encoding.h"
#include "encoding/utf8.h"

namespace gridlark {

// A sample of at most this many bytes decides the encoding: enough for a line of headers or
// data in any of the candidate encodings, and it bounds the work of trying two decoders.
inline constexpr std::size_t kEncodingSampleLimit = 2048;

struct EncodingDecision {
  encoding::Encoding encoding = encoding::Encoding::Utf8;
  // Bytes of the byte-order mark at the start of the first line, removed before decoding.
  std::size_t mark_length = 0;

  friend bool operator==(const EncodingDecision&, const EncodingDecision&) = default;
};

// The import's UTF-8 check is the encoding library's own.
using encoding::check_utf8;
using encoding::Utf8Check;

// The encoding that a byte-order mark at the start of `bytes` (FE FF, FF FE, EF BB BF) names,
// with the mark's length; nullopt without a mark.
std::optional<EncodingDecision> byte_order_mark(std::string_view bytes) noexcept;

// Whether `bytes` holds only bytes below 0x80.
bool is_ascii(std::string_view bytes) noexcept;

// The encoding of a sample that is not UTF-8: EUC-JP when its EUC-JP decoding has fewer
// U+FFFD than its Shift_JIS decoding; on a tie, the one with fewer halfwidth katakana
// (U+FF61 to U+FF9F), since EUC-JP text read as Shift_JIS decodes cleanly into a run of them;
// a tie of that too gives Shift_JIS.
encoding::Encoding choose_japanese_encoding(std::string_view sample);

// The decision for one sample of `line_length`-byte line (the sample is the line's first
// bytes): UTF-8 when the sample is valid UTF-8, also when a character is cut by the sample
// limit itself (not by the line's end); else choose_japanese_encoding.
encoding::Encoding decide_sample_encoding(std::string_view sample, bool cut_by_limit);

// The encoding of a text that follows a first line of pure ASCII: the one of UTF-8, EUC-JP
// and Shift_JIS whose decoding has the fewest U+FFFD, UTF-8 winning every tie with another;
// between the two Japanese ones, choose_japanese_encoding's rule.
encoding::Encoding decide_text_encoding(std::string_view text);

// The whole decision from the file's first bytes (the first chunk the reader read, or just the
// first line): a byte-order mark (FE FF, FF FE, EF BB BF) decides at once; otherwise the first
// line's sample decides when it holds a byte above 0x7F. A first line of pure ASCII decides
// nothing: decide_text_encoding decides over the rest of `head` from its first byte above
// 0x7F, up to its last byte below 0x80 (so that a character cut by the chunk's end counts for
// no decoding), and a head without such a byte gives UTF-8. Lines are cut at CR and LF.
EncodingDecision decide_encoding(std::string_view head);

}  // namespace gridlark
