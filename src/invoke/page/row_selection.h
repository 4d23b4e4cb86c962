// What one sort and filter of a sheet selects: every live row that the filters let through, in
// page order, as ids or, in sheet order, as marks of their positions (page/sheet_positions.h).
// Built once (page/selection_build.h); every later page of the same sort and filter is then a
// slice of it.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invoke/command_args.h"
#include "invoke/page/large_vector.h"
#include "invoke/page/sheet_positions.h"
#include "invoke/page/value_order.h"

namespace gridlark {

// Selected sheet positions, a bit each, for a selection in sheet order: an eighth of a byte
// per sheet row where its ids would take eight bytes per selected row, and written in a
// fraction of the time that fresh memory for those ids takes to be handed out.
struct PositionMarks {
  std::vector<std::uint64_t> words;   // bit p % 64 of word p / 64: position p + 1 is selected
  std::vector<std::uint32_t> before;  // how many positions the words before each select
  std::size_t count = 0;

  // Marks position `position` (1-based) in words sized for the sheet.
  void mark(std::size_t position) {
    const std::size_t p = position - 1;
    words[p / 64] |= std::uint64_t{1} << (p % 64);
  }
  // Counts the marks, once all are set.
  void count_marks();
};

// The live rows that one sort and filter of a sheet lets through, in page order.
struct RowSelection {
  std::string key;  // the request's sort and filters, written out unambiguously
  LargeVector<sqlite3_int64> ids;
  bool marked = false;  // whether `marks` holds the rows instead of `ids`
  PositionMarks marks;
  bool has_ties = false;  // whether two selected rows share their sort key
  TieOrder ties = TieOrder::ascending_id;

  std::size_t size() const { return marked ? marks.count : ids.size(); }
  // The ids of the selected rows [first, last) of the page order (last <= size()).
  std::vector<sqlite3_int64> slice(std::size_t first, std::size_t last,
                                   const SheetPositions& positions) const;
};

// The first rows of a sort's page order, which the pass of a first page over the sort column
// found (page/first_rows.h): the next first pages of the same sort are slices of them instead
// of another pass, until the whole selection is built.
struct LeadingRows {
  std::string key;  // as RowSelection's
  TieOrder ties = TieOrder::ascending_id;
  std::vector<sqlite3_int64> ids;
  bool complete = false;  // whether `ids` are all the selected rows

  // Whether the rows [0, end) of the page order are among them.
  bool cover(std::string_view request_key, TieOrder request_ties, std::size_t end) const {
    return key == request_key && ties == request_ties && (complete || end <= ids.size());
  }
};

// The key of a request's selection: its sort (at most one column) and its filters.
std::string selection_key(const SelectArgs& args, const std::vector<std::string>& values);

}  // namespace gridlark
