/*
 * Splits record text into field spans by quote rules and rebuilds field texts from them.
 * continue_record is the resumable scanner, keeping its state in RecordScan between calls.
 * split_record runs it once from the start. split_record_texts also handles a quote that the end
 * of the file left open, by scanning again with that quote as an ordinary character, then turns
 * each span into text with append_field_text.
 */
#include "invoke/import/csv_tokenizer.h"

#include <cstring>

namespace gridlark {

namespace {

// Reduces each doubled quote to one: for ab""c it appends ab" up to the first quote of the pair,
// resumes after the second, and then appends c, giving ab"c.
void append_undoubled(std::string_view inner, std::string& out) {
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < inner.size(); ++i) {
    if (inner[i] == '"' && inner[i + 1] == '"') {
      out.append(inner.substr(from, i + 1 - from));
      from = i + 2;
      ++i;
    }
  }
  out.append(inner.substr(from));
}

}  // namespace

SplitResult continue_record(std::string_view text, RecordScan& scan, std::vector<FieldSpan>& fields,
                            bool close_at_end) {
  const std::size_t n = text.size();
  const char* p = text.data();
  bool inside = scan.inside;
  std::size_t start = scan.field_start;
  std::size_t i = scan.position;
  while (i < n) {
    if (inside) {
      // A quoted part may hold a whole file of text when its quote is never closed; memchr
      // passes over it far faster than a look at every character.
      const void* quote = std::memchr(p + i, '"', n - i);
      if (quote == nullptr) {
        i = n;
        break;
      }
      i = static_cast<std::size_t>(static_cast<const char*>(quote) - p);
      // A doubled quote inside a quoted part is skipped whole, so its second quote cannot close
      // the part.
      if (i + 1 < n && p[i + 1] == '"') {
        i += 2;
        continue;
      }
      inside = false;
      ++i;
      continue;
    }
    const char c = p[i];
    if (c == '"') {
      // After a comma start is i + 1, so i == start holds exactly at a field's first character.
      if (i == start && i != scan.ordinary_quote) inside = true;
    } else if (c == ',') {
      fields.push_back({start, i - start});
      start = i + 1;
    } else if (c == '\r' || c == '\n') {
      fields.push_back({start, i - start});
      // The position is left on the CR or LF itself, without consuming it.
      scan.position = i;
      scan.field_start = start;
      scan.inside = false;
      return SplitResult::complete;
    }
    ++i;
  }
  scan.position = n;
  scan.field_start = start;
  scan.inside = inside;
  // The unfinished last field is not appended; the saved state lets the next call resume at
  // position n.
  if (inside && !close_at_end) return SplitResult::open_quote;
  fields.push_back({start, n - start});
  return inside ? SplitResult::closed_by_end : SplitResult::complete;
}

SplitResult split_record(std::string_view text, std::vector<FieldSpan>& fields, bool close_at_end) {
  fields.clear();
  RecordScan scan;
  const SplitResult result = continue_record(text, scan, fields, close_at_end);
  // Partial fields from an unclosed record are dropped, keeping the documented empty result.
  if (result == SplitResult::open_quote) fields.clear();
  return result;
}

void append_field_text(std::string_view text, const FieldSpan& field, bool verbatim,
                       std::string& out) {
  const std::string_view f = text.substr(field.begin, field.length);
  if (!verbatim && f.size() >= 2 && f.front() == '"' && f.back() == '"') {
    append_undoubled(f.substr(1, f.size() - 2), out);
  } else {
    out.append(f);
  }
}

std::optional<std::vector<std::string>> split_record_texts(std::string_view text,
                                                           bool close_at_end) {
  std::vector<FieldSpan> spans;
  RecordScan scan;
  SplitResult result = continue_record(text, scan, spans, close_at_end);
  if (result == SplitResult::open_quote) return std::nullopt;
  // scan.field_start is where the unclosed quote began; scanning again from scratch with that
  // quote ordinary lets the record end at the next line break.
  if (result == SplitResult::closed_by_end) {
    const std::size_t quote = scan.field_start;
    spans.clear();
    scan = RecordScan{};
    scan.ordinary_quote = quote;
    result = continue_record(text, scan, spans, close_at_end);
  }
  std::vector<std::string> texts;
  for (const FieldSpan& span : spans) {
    std::string field;
    // Only the field that begins at the reopened quote is copied verbatim; every other field still
    // loses its wrapping quotes.
    append_field_text(text, span, span.begin == scan.ordinary_quote, field);
    texts.push_back(std::move(field));
  }
  return texts;
}

}  // namespace gridlark
