// Arbitrary text as one CSV record for the import's splitter. Properties: the field spans lie
// inside the text, in order, one comma apart; a record that is not open has at least one
// field; a text without quote characters splits exactly at its commas up to the first line
// break; closing quotes at the end of the file changes nothing for a record that was complete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "invoke/import_parser.h"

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
  check(texts.has_value() && texts->size() == closed_spans.size(), "one text per field");
  std::size_t total = 0;
  for (const auto& field : *texts) total += field.size();
  check(total <= text.size(), "field texts never grow");
  if (text.find('"') == std::string_view::npos) {
    check(open == SplitResult::complete, "a text without quotes is complete");
    check(*texts == plain_fields(text), "without quotes the commas alone split");
  }
  return 0;
}
