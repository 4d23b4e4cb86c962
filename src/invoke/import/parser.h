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
#include "invoke/import/csv_tokenizer.h"
#include "invoke/import/encoding_detection.h"
#include "invoke/import/line_framer.h"

namespace gridlark {

// A batch goes to the inserter every this many physical lines: large enough that one
// transaction stores many rows, small enough that the first rows show at once.
inline constexpr std::uint64_t kImportBatchLines = 1000;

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
