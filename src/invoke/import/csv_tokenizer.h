// The CSV tokenizer of the import: splits the decoded text of one record into fields by the
// quote rules. Pure functions of the text, so that the parser, the tests and the fuzzer share
// them; what a record's fields then become is the parser's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlark {

// One field of a split record: [begin, begin + length) of the text, quotes included.
struct FieldSpan {
  std::size_t begin = 0;
  std::size_t length = 0;
};

enum class SplitResult {
  complete,
  open_quote,
  // Ended only by the end of the file, inside a quoted part that began at the last field's
  // start (RecordScan::field_start) and that nothing closed.
  closed_by_end,
};

// No quote of the text is read as an ordinary character by force.
inline constexpr std::size_t kNoOrdinaryQuote = static_cast<std::size_t>(-1);

// Where the scan of one record stands when its text so far ends inside a quoted part, so that
// the next line continues the scan instead of reading the record again from its start.
struct RecordScan {
  std::size_t position = 0;     // the next character to read
  std::size_t field_start = 0;  // where the current field begins
  bool inside = false;          // within a quoted part
  // A quote at this position opens nothing: it is an ordinary character of its field (the
  // quote that the end of the file left open, when the record is read again).
  std::size_t ordinary_quote = kNoOrdinaryQuote;
};

// Reads `text` from scan.position on and appends the fields that end there to `fields` (a
// continued record keeps the fields of its earlier lines). Fields end at commas outside quoted
// parts; a CR or LF outside one ends the record. A quote character opens a quoted part only
// where a field starts (at the start of the record or right after a comma) and not at
// scan.ordinary_quote; anywhere else it is an ordinary character of the field. Inside a quoted
// part a doubled quote is passed over and a single one closes it. When the text ends inside a
// quoted part the result is open_quote and `scan` holds where to go on once more text is
// appended, unless `close_at_end` (the end of the file): then the result is closed_by_end, with
// the last field running to the end of the text. A result other than open_quote has appended
// the record's last field.
SplitResult continue_record(std::string_view text, RecordScan& scan, std::vector<FieldSpan>& fields,
                            bool close_at_end);

// The whole split of one text from its start: `fields` is cleared first and gets at least one
// field unless the result is open_quote (then it is left empty).
SplitResult split_record(std::string_view text, std::vector<FieldSpan>& fields,
                         bool close_at_end = false);

// Appends the text of `field` to `out`. A field wrapped in quote characters (at least two
// characters, beginning and ending with one) loses them and each doubled quote inside becomes
// one, unless `verbatim` (its first quote is an ordinary character). Any other field is copied
// as it stands, quotes and all.
void append_field_text(std::string_view text, const FieldSpan& field, bool verbatim,
                       std::string& out);

// Convenience for tests and fuzzing: the field texts of `text`, or nullopt for open_quote. At
// the end of the file (`close_at_end`) a quote that nothing closed is no quoted part: the
// record is read again with that quote as an ordinary character, and ends at the first line
// break after it, as the import reads it.
std::optional<std::vector<std::string>> split_record_texts(std::string_view text,
                                                           bool close_at_end = false);

}  // namespace gridlark
