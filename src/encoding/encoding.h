// Character-encoding conversion after the WHATWG Encoding Standard: UTF-8, UTF-16LE,
// UTF-16BE, Shift_JIS and EUC-JP for reading, Shift_JIS and EUC-JP for writing.
#pragma once

#include <string>
#include <string_view>

namespace gridlark::encoding {

enum class Encoding { Utf8, Utf16Le, Utf16Be, ShiftJis, EucJp };

// Decodes `bytes` (no byte-order mark handling: the caller strips it) and appends the text as
// UTF-8 to `out`. Malformed input becomes U+FFFD exactly as the standard's decoders say.
void decode(Encoding encoding, std::string_view bytes, std::string& out);

// Encodes UTF-8 `text` as Shift_JIS or EUC-JP (the standard's encoders), appending to `out`.
// A code point that the encoding cannot represent is written as a decimal numeric character
// reference ("&#128512;"); invalid UTF-8 in `text` counts as U+FFFD. Utf8 appends `text`
// unchanged; UTF-16 is never written and is a fatal invariant breach.
void encode(Encoding encoding, std::string_view text, std::string& out);

}  // namespace gridlark::encoding
