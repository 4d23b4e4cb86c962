#include "invoke/import/parser.h"

#include <new>
#include <utility>

#include "invoke/import/column_growth.h"
#include "invoke/import/typing.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

using encoding::Encoding;

namespace {

std::string_view line_break_text(LineEnd end) {
  switch (end) {
    case LineEnd::lf:
      return "\n";
    case LineEnd::cr:
      return "\r";
    case LineEnd::cr_lf:
      return "\r\n";
    case LineEnd::end_of_file:
      break;
  }
  return "";
}

// Appends the decoded line. Files in an encoding other than UTF-8 may still carry a mark on a
// line of their own (files joined end to end); it decides for that line alone.
void decode_line(Encoding file_encoding, std::string_view line, std::string& out) {
  if (file_encoding != Encoding::Utf8) {
    if (const auto mark = byte_order_mark(line)) {
      encoding::decode(mark->encoding, line.substr(mark->mark_length), out);
      return;
    }
  }
  encoding::decode(file_encoding, line, out);
}

void append_row(ImportParseState& state, std::string_view text) {
  ImportBatch& batch = state.batch;
  if (batch.columns != state.columns) batch.columns = state.columns;
  const std::uint32_t width = state.columns->width();
  batch.rows.push_back(
      ImportRow{static_cast<double>(state.line_counter), width, batch.cells.size()});
  const std::size_t fields = state.spans.size();
  for (std::size_t k = 0; k < width; ++k) {
    ImportCell cell;
    cell.text_offset = batch.text.size();
    if (k < fields) {
      const bool verbatim = state.spans[k].begin == state.scan.ordinary_quote;
      append_field_text(text, state.spans[k], verbatim, batch.text);
      cell.text_length = batch.text.size() - cell.text_offset;
      const std::string_view value(batch.text.data() + cell.text_offset, cell.text_length);
      if (const auto number = parse_import_number(value)) {
        cell.real = *number;
        cell.has_real = true;
      }
      if (const auto date = parse_import_date(value)) {
        cell.date = *date;
        cell.has_date = true;
      }
    }
    batch.cells.push_back(cell);
  }
}

// The batch's sizes before a line, so that a line that fails half-way leaves no part of its
// row behind.
struct BatchMark {
  std::size_t rows = 0;
  std::size_t cells = 0;
  std::size_t text = 0;
};

BatchMark mark_of(const ImportBatch& batch) {
  return {batch.rows.size(), batch.cells.size(), batch.text.size()};
}

void truncate_batch(ImportBatch& batch, const BatchMark& mark) {
  // Shrinking never allocates.
  if (batch.rows.size() > mark.rows) batch.rows.resize(mark.rows);
  if (batch.cells.size() > mark.cells) batch.cells.resize(mark.cells);
  if (batch.text.size() > mark.text) batch.text.resize(mark.text);
}

// Forgets the record in progress, complete or not.
void end_record(ImportParseState& state) {
  state.record_open = false;
  state.scan = RecordScan{};
  state.last_break_length = 0;
  state.text_buffer.clear();
}

std::string record_too_long(const ImportParseState& state) {
  return "line " + std::to_string(state.line_counter) + ": the quoted field begun on line " +
         std::to_string(state.record_first_line) + " runs on for more than " +
         byte_size_text(state.max_record_bytes);
}

// Adds the columns that the record in state.spans needs and appends its row.
Status finish_record(ImportParseState& state, std::string_view text) {
  const std::size_t fields = state.spans.size();
  if (fields > kMaxSheetFields) {
    return Status::error("line " + std::to_string(state.line_counter) + " has " +
                         std::to_string(fields) + " fields; a sheet holds at most " +
                         std::to_string(kMaxSheetFields));
  }
  if (fields > state.columns->width()) {
    if (Status grown = grow_import_columns(state.conn, state.table, state.columns,
                                           static_cast<std::uint32_t>(fields));
        !grown) {
      return grown;
    }
  }
  append_row(state, text);
  end_record(state);
  return Status::ok();
}

// The length of the line break at text[at] (CR LF, CR or LF), 0 for none.
std::size_t break_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The end of the file came inside a quoted part: no quote closed it, so it was none. The
// record's text (every line since the record began, with the line breaks as they stood) is
// read again with that quote as an ordinary character: the record now ends at its first line
// break, and each line after it is a record of its own (after that quote every quote stands in
// pairs, so no quoted part can span a line), each with the line number it had in the file.
// The text is already decoded and bounded by the record limit, so nothing is read twice from
// the file.
Status read_unclosed_again(ImportParseState& state, std::string_view text) {
  // The text may be the state's buffer, which every finished record empties.
  std::string owned;
  if (text.data() == state.text_buffer.data()) {
    const std::size_t length = text.size();
    owned = std::move(state.text_buffer);
    state.text_buffer.clear();
    text = std::string_view(owned).substr(0, length);
  }
  const std::uint64_t last_line = state.line_counter;
  std::uint64_t line = state.record_first_line;
  const std::size_t quote = state.scan.field_start;

  // The record up to its first line break after the quote.
  state.spans.clear();
  state.scan = RecordScan{};
  state.scan.ordinary_quote = quote;
  (void)continue_record(text, state.scan, state.spans, true);
  std::size_t at = state.scan.position;
  for (std::size_t i = 0; i < at;) {
    const std::size_t n = break_length(text, i);
    line += n > 0 ? 1 : 0;
    i += n > 0 ? n : 1;
  }
  state.line_counter = line;
  if (Status done = finish_record(state, text); !done) return done;

  // Then every line after it, one record each; a break at the very end is followed by an
  // empty line.
  while (at < text.size()) {
    at += break_length(text, at);
    if (state.line_counter % kImportBatchLines == 0) {
      if (Status sent = flush_import_batch(state); !sent) return sent;
    }
    state.line_counter = ++line;
    state.spans.clear();
    state.scan = RecordScan{};
    state.scan.position = at;
    state.scan.field_start = at;
    (void)continue_record(text, state.scan, state.spans, true);
    at = state.scan.position;
    if (Status done = finish_record(state, text); !done) return done;
  }
  state.line_counter = last_line;
  return Status::ok();
}

// Decodes and scans one line and, once its record is complete, appends the record's row. The
// scan of a record that spans lines goes on where the previous line left it, so a record is
// read once however many lines it spans.
Status take_line(ImportParseState& state, std::string_view line, LineEnd end) {
  const bool at_end = end == LineEnd::end_of_file;
  std::string_view text;
  const bool direct = !state.record_open && state.encoding == Encoding::Utf8 &&
                      check_utf8(line) == Utf8Check::valid;
  if (direct) {
    text = line;
  } else {
    if (!state.record_open) {
      state.text_buffer.clear();
    } else if (at_end && line.empty()) {
      // The file's final line break ends the last line; it is no part of the record.
      state.text_buffer.resize(state.text_buffer.size() - state.last_break_length);
      state.last_break_length = 0;
    }
    decode_line(state.encoding, line, state.text_buffer);
    text = state.text_buffer;
  }
  // A single line is bounded by the reader already; a record grows with each line it spans.
  if (state.record_open && text.size() > state.max_record_bytes) {
    return Status::error(record_too_long(state));
  }

  if (!state.record_open) {
    state.spans.clear();
    state.scan = RecordScan{};
    state.record_first_line = state.line_counter;
  }
  const SplitResult split = continue_record(text, state.scan, state.spans, at_end);
  if (split == SplitResult::open_quote) {
    // A quoted field holds a line break: the record continues with the next line, the break
    // kept as it stood in the file.
    if (direct) state.text_buffer.assign(text);
    const std::string_view line_break = line_break_text(end);
    state.text_buffer.append(line_break);
    state.last_break_length = line_break.size();
    state.record_open = true;
    return Status::ok();
  }
  if (split == SplitResult::closed_by_end) {
    // A lone CR that ends the file is its final line break (the reader hands it over with the
    // last line), and the empty line after a final LF is gone already: every line break left
    // in the text is followed by a line of the file.
    if (!line.empty() && text.ends_with('\r')) text.remove_suffix(1);
    return read_unclosed_again(state, text);
  }
  return finish_record(state, text);
}

}  // namespace

Status flush_import_batch(ImportParseState& state) {
  if (state.batch.empty()) return Status::ok();
  state.last_batch_rows = state.batch.rows.size();
  state.last_batch_cells = state.batch.cells.size();
  state.last_batch_text = state.batch.text.size();
  ImportBatch full = std::move(state.batch);
  state.batch = ImportBatch{};
  try {
    // The next batch is likely as large as this one; growing it once spares the doublings.
    state.batch.rows.reserve(state.last_batch_rows);
    state.batch.cells.reserve(state.last_batch_cells);
    state.batch.text.reserve(state.last_batch_text);
  } catch (const std::bad_alloc&) {
    // Only a saving; the batch grows as it needs.
  }
  try {
    if (state.sender.send(std::move(full))) return Status::ok();
  } catch (const std::bad_alloc&) {
    return Status::error("out of memory after line " + std::to_string(state.line_counter));
  }
  auto failure = state.sender.receiver_failure();
  return Status::error(failure ? *failure : "the import's inserter has stopped");
}

void set_import_encoding(ImportParseState& state, const EncodingDecision& decision) {
  state.primed_decision = decision;
  if (state.line_counter > 0) state.encoding = decision.encoding;
}

Status parse_import_line(ImportParseState& state, std::string_view line, LineEnd end) {
  if (state.line_counter == 0) {
    const EncodingDecision decision =
        state.primed_decision ? *state.primed_decision : decide_encoding(line);
    state.encoding = decision.encoding;
    if (line.size() >= decision.mark_length) line.remove_prefix(decision.mark_length);
  }
  ++state.line_counter;
  const bool at_end = end == LineEnd::end_of_file;
  // The empty text after a file's last line break is no record: a file of N records gives N
  // rows, so an export read back keeps its row count.
  if (at_end && line.empty() && !state.record_open) return Status::ok();

  const BatchMark mark = mark_of(state.batch);
  Status taken = Status::ok();
  try {
    taken = take_line(state, line, end);
  } catch (const std::bad_alloc&) {
    // Nothing of the line stays: the batch goes back to the rows before it, which are kept.
    truncate_batch(state.batch, mark);
    taken = Status::error("out of memory at line " + std::to_string(state.line_counter));
  }
  if (!taken) {
    end_record(state);
    return taken;
  }
  if (state.record_open) return Status::ok();
  if (state.line_counter % kImportBatchLines == 0) return flush_import_batch(state);
  return Status::ok();
}

}  // namespace gridlark
