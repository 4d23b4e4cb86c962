// Arbitrary text as one CSV record for the import's splitter. Properties: the field spans lie
// inside the text, in order, one comma apart; a record that is not open has at least one
// field; a text without quote characters splits exactly at its commas up to the first line
// break, and so does a text whose quotes all stand inside fields (never at a field start);
// closing quotes at the end of the file changes nothing for a record that was complete; a quote
// that only the end of the file closed, read again as an ordinary character, leaves no quoted
// part open on any line after it; a scan that stopped inside a quoted part and goes on over the
// longer text ends as the whole text's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "invoke/import/csv_tokenizer.h"

namespace {

using gridlark::FieldSpan;
using gridlark::SplitResult;
using gridlark::fuzz::check;

void check_spans(std::string_view text, const std::vector<FieldSpan>& spans) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const auto& span = spans[k];
    check(span.begin <= text.size() && span.length <= text.size() - span.begin,
          "a field lies inside the text");
    if (k == 0) {
      check(span.begin == 0, "the first field starts the record");
    } else {
      check(span.begin == at + 1 && text[at] == ',', "fields are one comma apart");
    }
    at = span.begin + span.length;
  }
}

// The fields of a text without quote characters: cut at the first CR or LF, split at commas.
std::vector<std::string> plain_fields(std::string_view text) {
  const auto end = text.find_first_of("\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    fields.emplace_back(
        text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Whether no quote character of `text` stands where a field starts (at the start, or right
// after a comma), so that none of them opens a quoted part.
bool quotes_only_inside_fields(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' && (i == 0 || text[i - 1] == ',')) return false;
  }
  return true;
}

// The text scanned in two goes, cut at `cut`: when the first part ends inside a quoted part,
// the scan goes on over the whole text and must end exactly as one scan of it.
void check_continued_scan(std::string_view text, std::size_t cut) {
  gridlark::RecordScan scan;
  std::vector<FieldSpan> spans;
  if (gridlark::continue_record(text.substr(0, cut), scan, spans, false) !=
      SplitResult::open_quote) {
    return;
  }
  check(scan.position == cut, "an open scan stops at the end of its text");
  const SplitResult continued = gridlark::continue_record(text, scan, spans, true);
  std::vector<FieldSpan> whole;
  const SplitResult once = gridlark::split_record(text, whole, true);
  check(continued == once, "a continued scan ends as the whole text's");
  check(spans.size() == whole.size(), "a continued scan finds the same fields");
  for (std::size_t k = 0; k < whole.size(); ++k) {
    check(spans[k].begin == whole[k].begin && spans[k].length == whole[k].length,
          "a continued scan finds the same fields");
  }
}

// A quote that only the end of the file closed (it starts the last field) is read again as an
// ordinary character: nothing before that field changes, the read ends complete at the first
// line break after the quote (or the end), and no quoted part opened after it stays open.
void check_read_again(std::string_view text, const std::vector<FieldSpan>& closed_spans) {
  const std::size_t quote = closed_spans.back().begin;
  check(quote < text.size() && text[quote] == '"', "the open part began with a quote");
  gridlark::RecordScan scan;
  scan.ordinary_quote = quote;
  std::vector<FieldSpan> again;
  const SplitResult result = gridlark::continue_record(text, scan, again, false);
  check(result == SplitResult::complete, "read again, the record ends");
  check(again.size() >= closed_spans.size(), "read again, the fields before stay");
  for (std::size_t k = 0; k + 1 < closed_spans.size(); ++k) {
    check(again[k].begin == closed_spans[k].begin && again[k].length == closed_spans[k].length,
          "read again, the fields before stay");
  }
  check(again[closed_spans.size() - 1].begin == quote, "the quote starts its field");
  // Every line after the record is a record of its own.
  std::size_t at = scan.position;
  while (at < text.size()) {
    at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    gridlark::RecordScan line;
    line.position = at;
    line.field_start = at;
    std::vector<FieldSpan> fields;
    check(gridlark::continue_record(text, line, fields, false) == SplitResult::complete,
          "no quoted part after an unclosed quote spans a line");
    at = line.position;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<FieldSpan> spans;
  const SplitResult open = gridlark::split_record(text, spans, /*close_at_end=*/false);
  if (open != SplitResult::open_quote) {
    check(!spans.empty(), "a finished record has a field");
    check_spans(text, spans);
  }
  check(open != SplitResult::closed_by_end, "only the end of the file closes a quote");

  std::vector<FieldSpan> closed_spans;
  const SplitResult closed = gridlark::split_record(text, closed_spans, /*close_at_end=*/true);
  check(closed != SplitResult::open_quote, "the end of the file closes every quote");
  check(!closed_spans.empty(), "a finished record has a field");
  check_spans(text, closed_spans);
  if (open == SplitResult::complete) {
    check(closed == SplitResult::complete, "a complete record stays complete at the end");
    check(closed_spans.size() == spans.size(), "the same fields at the end of the file");
  }

  const auto texts = gridlark::split_record_texts(text, true);
  check(texts.has_value(), "the end of the file ends every record");
  if (closed == SplitResult::complete) {
    check(texts->size() == closed_spans.size(), "one text per field");
  } else {
    check_read_again(text, closed_spans);
  }
  std::size_t total = 0;
  for (const auto& field : *texts) total += field.size();
  check(total <= text.size(), "field texts never grow");
  if (quotes_only_inside_fields(text)) {
    check(open == SplitResult::complete, "quotes inside fields open nothing");
    check(*texts == plain_fields(text), "quotes inside fields are kept and the commas split");
  }
  check_continued_scan(text, text.size() / 2);
  if (const auto lf = text.find('\n'); lf != std::string_view::npos) check_continued_scan(text, lf);
  return 0;
}
