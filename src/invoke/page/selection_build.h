// Builds what a sort or a filter of a sheet selects (page/row_selection.h): one pass over the
// rows that the filters let through (SQLite evaluates the filters) and, for a sort, an
// ordering of them in memory by their sort keys (page/sort_keys.h).
//
// SQLite's ORDER BY compares NULL before numbers (integers and reals by value), numbers before
// texts (byte by byte under the BINARY collation, a shorter text first), texts before blobs;
// the ordering here follows the same rules. A sort column of another collation is left to
// SQLite.
//
// The two steps can run apart: the pass reads the connection and must hold the lock, while
// the ordering needs neither the lock nor the positions, so that a worker can order a million
// rows while commands run.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"
#include "invoke/page/distinct_values.h"
#include "invoke/page/large_vector.h"
#include "invoke/page/row_selection.h"
#include "invoke/page/sheet_positions.h"
#include "invoke/page/sort_keys.h"
#include "invoke/page/value_order.h"

namespace gridlark {

// The rows that the pass over a selection collected, before they are ordered.
struct ScannedSelection {
  std::optional<RowSelection> finished;  // a selection in sheet order needs no ordering
  RowSelection selection;                // its key, and its ties to be
  bool descending = false;
  // While every row is NULL or one of a few distinct texts or blobs, a row is kept as its id
  // and its value's slot (`ranked_ids`, `ranked_slots`), 12 bytes where a sort row takes 40.
  bool ranked_only = true;
  LargeVector<sqlite3_int64> ranked_ids;
  LargeVector<std::uint32_t> ranked_slots;
  LargeVector<SortRow> rows;
  LargeVector<char> bytes;  // the bytes of texts and blobs past their 16th
  DistinctValues distinct;
  bool ids_ascending = true;   // whether the pass met the rows by ascending id
  bool null_or_ranked = true;  // whether every row of `rows` is NULL or ranked
  std::size_t live_rows = 0;   // the sheet's live rows, which bound the selection
};

// Answers true when the pass is to be given up (a command waits for the lock).
using StopCheck = std::function<bool()>;

// The pass over the rows of the selection of `args` (at most one sort column; none means the
// sheet order), rows with equal sort keys to be in the order `ties` gives. Declines (nullopt)
// a sort that SQLite must do itself (a column of another collation), and, when `stop` is given
// and answers true (it is asked every few thousand rows), gives the pass up: `stopped` is then
// set and the answer is nullopt as well.
Result<std::optional<ScannedSelection>> scan_selection(const LockedConnection& locked,
                                                       const SelectArgs& args,
                                                       const std::vector<std::string>& values,
                                                       const SheetPositions& positions,
                                                       TieOrder ties, const StopCheck& stop = {},
                                                       bool* stopped = nullptr);

// The selection in page order, from what its pass collected.
RowSelection order_selection(ScannedSelection&& scanned);

// Both steps at once.
Result<std::optional<RowSelection>> build_selection(const LockedConnection& locked,
                                                    const SelectArgs& args,
                                                    const std::vector<std::string>& values,
                                                    const SheetPositions& positions, TieOrder ties);

}  // namespace gridlark
