// The import's line parser: turns each physical line of a CSV file into a row of the sheet
// table. It decodes the line with the file's encoding, splits it into fields by the quote
// rules, widens the table when a line has more fields than every line before it, types every
// field as a number and a date, and hands the rows to the inserter in batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "encoding/encoding.h"
#include "invoke/import/channel.h"
#include "invoke/import/encoding_detection.h"

namespace gridlark {

// A batch goes to the inserter every this many physical lines: large enough that one
// transaction stores many rows, small enough that the first rows show at once.
inline constexpr std::uint64_t kImportBatchLines = 1000;

// How a physical line ended in the file. A quoted field that spans lines keeps the break as it
// stood; the end of the file ends the last line (whatever the reader had left).
enum class LineEnd { lf, cr, cr_lf, end_of_file };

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

// The longest physical line, and the longest record, that an import takes: far beyond any
// real CSV line, and a bound on what one line can make the reader hold (a file without line
// breaks, such as a device that never ends, stops here instead of exhausting memory).
inline constexpr std::size_t kMaxImportLineBytes = std::size_t{256} * 1024 * 1024;

// "256 MiB" for the bound above; other sizes in bytes.
std::string byte_size_text(std::size_t bytes);

// Everything the parser keeps for one import, owned by the reader's thread.
struct ImportParseState {
  ImportParseState(std::string table_name, ConnectionHandle connection, ImportSender to_inserter)
      : table(std::move(table_name)), conn(std::move(connection)), sender(std::move(to_inserter)) {}

  std::uint64_t line_counter = 0;
  encoding::Encoding encoding = encoding::Encoding::ShiftJis;
  // Set by the reader from the chunks of the file (set_import_encoding), so that a first line
  // of pure ASCII does not decide alone; without it the first line decides.
  std::optional<EncodingDecision> primed_decision;

  std::string table;
  ConnectionHandle conn;
  ImportSender sender;

  // The sheet's field columns; replaced by a wider snapshot when a line adds fields.
  ColumnSnapshot columns = std::make_shared<const ColumnNames>();
  ImportBatch batch;

  // The decoded text of a record that spans lines (a quoted line break), or of a line that
  // needed decoding; emptied once its record is complete.
  std::string text_buffer;
  bool record_open = false;
  // Of an open record: where its scan stands, the line it began on, and the bytes of the line
  // break appended last (taken off again when the end of the file closes the record).
  RecordScan scan;
  std::uint64_t record_first_line = 0;
  std::size_t last_break_length = 0;
  // The longest record text that is taken (kMaxImportLineBytes; smaller in tests).
  std::size_t max_record_bytes = kMaxImportLineBytes;

  // Scratch reused for every line, so that the hot loop does not allocate.
  std::vector<FieldSpan> spans;
  std::size_t last_batch_rows = 0;
  std::size_t last_batch_cells = 0;
  std::size_t last_batch_text = 0;
};

// Parses one physical line (without its terminator). Counts the line, and unless it ends
// inside an open quote (the record then continues with the next line) or is the empty text
// after the file's last line break, adds the columns that it needs and appends one row to the
// batch; sends the batch when the count reaches a multiple of kImportBatchLines. A quote that
// is still open at the end of the file was no quoted part: its record is read again from its
// start with that quote as an ordinary character, so that it ends at its first line break and
// every line after it is a row of its own, with its own line number. Fails, with
// nothing of the line stored, for a line of more than 665 fields (checked before any column is
// added), a record longer than max_record_bytes, memory that runs out, a failed column
// statement, or an inserter that stopped.
Status parse_import_line(ImportParseState& state, std::string_view line, LineEnd end);

// Takes the reader's decision of the file's encoding: for the first line when it has not come
// yet (its mark is removed then), and for every line from the next one on. The reader decides
// again only while every line so far was ASCII, which reads the same in every candidate.
void set_import_encoding(ImportParseState& state, const EncodingDecision& decision);

// Sends the rows that the batch holds, if any (the reader's last batch). Fails when the
// inserter has stopped, with its failure.
Status flush_import_batch(ImportParseState& state);

}  // namespace gridlark
