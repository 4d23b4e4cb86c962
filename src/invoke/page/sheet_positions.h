// The positions of a sheet's live rows (id → 1-based place in sheet order) and its live count,
// so that a page looks positions up instead of numbering every live row on each call.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/page/large_vector.h"

namespace gridlark {

struct SheetPositions {
  // Live ids in sheet order (ordinal ascending, then id ascending): position p is entry p-1.
  LargeVector<sqlite3_int64> ordered_ids;
  // (id, position) sorted by id, for lookups of any page's rows when the ids are too sparse
  // for `dense`.
  LargeVector<std::pair<sqlite3_int64, std::uint32_t>> by_id;
  // When the ids are dense (imported and new sheets), position by id - dense_base, 0 for an id
  // that is not live: a lookup without a search, for scans that test every row.
  LargeVector<std::uint32_t> dense;
  sqlite3_int64 dense_base = 0;
  // The ids of the table's rows that are not live, ascending.
  std::vector<sqlite3_int64> deleted;
  // When those ids lie close together, a bit per id from the lowest of them (bit i of word
  // w: id deleted_base + 64 w + i is not live): a test without the mispredicted branches of
  // a search, for scans that test every row.
  std::vector<std::uint64_t> deleted_marks;
  sqlite3_int64 deleted_base = 0;
  // Whether two live rows share an ordinal (or both have none): the sheet order then rests on
  // the id between them, which a page statement need not follow.
  bool ordinal_ties = false;

  std::int64_t live_count() const { return static_cast<std::int64_t>(ordered_ids.size()); }
  // The position of a live row; 0 when `id` is not a live row of the sheet.
  std::int64_t position_of(sqlite3_int64 id) const;
  // Whether a row of the table is live: without a lookup while no row is deleted, and without
  // touching the positions, which a scan in another order than the ids' reads at random.
  bool is_live_row(sqlite3_int64 id) const {
    if (deleted.empty()) return true;
    if (!deleted_marks.empty()) {
      // Unsigned, so that an id below the base wraps past the end.
      const std::uint64_t slot =
          static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(deleted_base);
      if (slot / 64 >= deleted_marks.size()) return true;
      return ((deleted_marks[static_cast<std::size_t>(slot / 64)] >> (slot % 64)) & 1U) == 0;
    }
    return !std::binary_search(deleted.begin(), deleted.end(), id);
  }
  // Fills `dense` when the ids span little more than the live count, `by_id` otherwise, and
  // `deleted_marks` when the deleted ids lie close together.
  void index_ids();
  void mark_deleted();  // the part of index_ids() that fills `deleted_marks`
};

// Builds the positions of `table` from scratch (the plain numbering of every live row).
Result<SheetPositions> build_positions(const LockedConnection& locked, std::string_view table);

}  // namespace gridlark
