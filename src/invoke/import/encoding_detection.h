// Which decoder an imported CSV file is read with: a byte-order mark at the start of the file if
// there is one, else the one of UTF-8, EUC-JP and Shift_JIS that decodes the file's first
// non-ASCII text with the fewest errors. ASCII reads the same in all three, so while the file
// has shown nothing but ASCII the choice stays open, and the first chunk of the file that holds
// a byte above 0x7F decides it from all the non-ASCII text in that chunk.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "encoding/encoding.h"
#include "encoding/utf8.h"

namespace gridlark {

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

// The encoding of `text` (the non-ASCII part of a chunk of the file): the one of UTF-8, EUC-JP
// and Shift_JIS whose decoding has the fewest U+FFFD, UTF-8 winning every tie with another
// (overlong forms and encoded surrogates, CESU-8 included, are errors of UTF-8 like any other
// malformed byte); between the two Japanese ones EUC-JP only with strictly fewer errors, or as
// many but fewer halfwidth katakana (U+FF61 to U+FF9F), since EUC-JP text read as Shift_JIS
// decodes cleanly into a run of them. When `end_may_be_cut` the text runs to the end of a chunk
// and its last character may go on in the next one: a decoding that ends in U+FFFD has that
// one not counted.
encoding::Encoding decide_text_encoding(std::string_view text, bool end_may_be_cut = false);

// The decision of one chunk of the file. On the first chunk (`first_chunk`) a byte-order mark
// (FE FF, FF FE, EF BB BF) decides at once. Otherwise the chunk decides when it holds a byte
// above 0x7F: decide_text_encoding over the chunk from its first such byte up to its last byte
// below 0x80 after it (a byte below 0x80 ends a character in all three encodings, so a
// character cut by the chunk's end counts for no decoding), or to the chunk's end when no such
// byte follows. A chunk of nothing but ASCII decides nothing (nullopt). Later chunks are never
// looked at for a mark: their first bytes are text like the rest.
std::optional<EncodingDecision> decide_chunk_encoding(std::string_view chunk, bool first_chunk);

// decide_chunk_encoding for the file's first bytes, with UTF-8 for a head of pure ASCII.
EncodingDecision decide_encoding(std::string_view head);

}  // namespace gridlark
