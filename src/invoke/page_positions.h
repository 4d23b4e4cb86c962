// Kept positions of a sheet's live rows (id → 1-based place in sheet order) and its live
// count, so that a page looks positions up instead of numbering every live row on each call.
//
// They are kept on the connection itself (SQLite client data), so a storage switch, which
// closes the connection, discards them with it. They stay valid while the connection's change
// counter, its schema version and the core's own stamp (bumped after SQL text the core does
// not control: console statements, edit lists) are as they were when the positions were
// built. Within an open transaction nothing is kept, because a later ROLLBACK would undo rows
// without moving the change counter. Every function expects the connection lock to be held.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"

namespace gridlark {

struct SheetPositions {
  // Live ids in sheet order (ordinal ascending, then id ascending): position p is entry p-1.
  std::vector<sqlite3_int64> ordered_ids;
  // (id, position) sorted by id, for lookups of any page's rows.
  std::vector<std::pair<sqlite3_int64, std::int64_t>> by_id;
  // When the ids are dense (imported and new sheets), position by id - dense_base, 0 for an id
  // that is not live: a lookup without a search, for scans that test every row.
  std::vector<std::uint32_t> dense;
  sqlite3_int64 dense_base = 0;

  std::int64_t live_count() const { return static_cast<std::int64_t>(ordered_ids.size()); }
  // The position of a live row; 0 when `id` is not a live row of the sheet.
  std::int64_t position_of(sqlite3_int64 id) const;
  // Fills `dense` when the ids span little more than the live count.
  void index_densely();
};

// Builds the positions of `table` from scratch (the plain numbering of every live row).
Status build_positions(sqlite3* db, std::string_view table, SheetPositions& out);

// The kept positions of `table`, rebuilt first when the table may have changed since they
// were built. `scratch` holds them when they cannot be kept (an open transaction). The answer
// points into the connection's store or into `scratch` and is valid until the next call.
Status current_positions(sqlite3* db, std::string_view table, SheetPositions& scratch,
                         const SheetPositions*& out);

// Declares every kept position of the connection stale.
void forget_positions(sqlite3* db);

}  // namespace gridlark
