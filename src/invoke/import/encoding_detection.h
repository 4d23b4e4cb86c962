// Which decoder an imported CSV file is read with: a byte-order mark at the start of the file if
// there is one, else the one of UTF-8, EUC-JP and Shift_JIS whose reading of the file's first
// non-ASCII text is the most plausible. ASCII reads the same in all three, so while the file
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

// The encoding of `text` (the non-ASCII part of a chunk of the file). Valid UTF-8 is UTF-8,
// and so is text whose non-ASCII bytes are nearly all whole UTF-8 sequences: a few stray bytes
// never outweigh many sequences that other encodings almost never form. Otherwise each of the
// three readings is weighed for how plausible its text is (reading_score.h) and the most
// plausible wins; as plausible both ways, Shift_JIS wins over EUC-JP, and invalid UTF-8 wins
// only by reading strictly better than both. When `end_may_be_cut` the text runs to the end of
// a chunk and its last character may go on in the next one: an error at its very end does not
// count.
encoding::Encoding decide_text_encoding(std::string_view text, bool end_may_be_cut = false);

// The decision of one chunk of the file. On the first chunk (`first_chunk`) a byte-order mark
// (FE FF, FF FE, EF BB BF) decides at once, but for a UTF-8 mark followed by text that is not
// UTF-8 and that reads without an error, the mark's bytes with it, as EUC-JP or Shift_JIS.
// Otherwise the chunk decides when it holds a byte above 0x7F: decide_text_encoding over the chunk
// from its first such byte up to its last byte below 0x80 after it (a byte below 0x80 ends a
// character in all three encodings, so a character cut by the chunk's end counts for no decoding),
// or to the chunk's end when no such byte follows. A chunk of nothing but ASCII decides nothing
// (nullopt). Later chunks are never looked at for a mark: their first bytes are text like the rest.
std::optional<EncodingDecision> decide_chunk_encoding(std::string_view chunk, bool first_chunk);

// How one line of a file in `file_encoding` is decoded (the first line once the file's own
// mark, if any, is removed). A file in UTF-8 reads every line as UTF-8. In another encoding a
// line may begin with a mark of its own (files joined end to end, each with its mark), which
// then decides for that line: but the bytes of a mark are also text of the file's encoding
// (EF BB BF begins 鏤心 in EUC-JP), so the mark counts only where the rest of the line is
// valid text of the mark's encoding: a line that is valid text of its file and not after the
// mark keeps the file's encoding.
EncodingDecision line_encoding(encoding::Encoding file_encoding, std::string_view line);

// decide_chunk_encoding for the file's first bytes, with UTF-8 for a head of pure ASCII.
EncodingDecision decide_encoding(std::string_view head);

}  // namespace gridlark
