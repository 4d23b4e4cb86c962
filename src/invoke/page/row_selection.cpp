/*
 * Slices a page of ids out of a RowSelection, whether the selection holds them as ids or as
 * position marks. It also writes the key that tells one sort and filter apart from another.
 * count_marks must run once every mark is set and before slice reads a marked selection, since
 * slice finds its start through the counts that count_marks fills in.
 */
#include "invoke/page/row_selection.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace gridlark {

namespace {

// The length prefix keeps parts from running together: "ab","c" gives "2:ab1:c", whereas "a","bc"
// gives "1:a2:bc".
void append_part(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

}  // namespace

void PositionMarks::count_marks() {
  before.resize(words.size());
  std::size_t sum = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    // before[w] counts the marks in words 0 to w-1, so before[0] is 0.
    before[w] = static_cast<std::uint32_t>(sum);
    sum += static_cast<std::size_t>(std::popcount(words[w]));
  }
  count = sum;
}

std::vector<sqlite3_int64> RowSelection::slice(std::size_t first, std::size_t last,
                                               const SheetPositions& positions) const {
  if (!marked) {
    return {ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(last)};
  }
  std::vector<sqlite3_int64> out;
  if (first >= last) return out;
  out.reserve(last - first);
  // The word that holds the first wanted mark: the last one with fewer marks before it.
  const auto after = std::upper_bound(marks.before.begin(), marks.before.end(), first);
  auto w = static_cast<std::size_t>(after - marks.before.begin()) - 1;
  std::size_t skip = first - marks.before[w];
  for (; w < marks.words.size() && out.size() < last - first; ++w) {
    for (std::uint64_t bits = marks.words[w]; bits != 0 && out.size() < last - first;
         bits &= bits - 1) {
      if (skip > 0) {
        --skip;
        continue;
      }
      // p is 0-based, so ordered_ids[p] is the id at position p + 1, matching mark().
      const auto p = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      out.push_back(positions.ordered_ids[p]);
    }
  }
  return out;
}

std::string selection_key(const SelectArgs& args, const std::vector<std::string>& values) {
  std::string key;
  const bool sheet_order = args.order.empty();
  append_part(key, sheet_order ? "" : args.order.begin()->first);
  // Sheet order is written as an empty column, ascending.
  append_part(key, !sheet_order && args.order.begin()->second == "desc" ? "desc" : "asc");
  for (std::size_t i = 0; i < args.filters.size(); ++i) {
    append_part(key, args.filters[i].column);
    append_part(key, args.filters[i].op);
    // A filter without a value counts as an empty one.
    append_part(key, i < values.size() ? values[i] : "");
  }
  return key;
}

}  // namespace gridlark
