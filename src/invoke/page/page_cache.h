// The cache of what the page strategies keep between commands: per sheet its positions
// (page/sheet_positions.h) and the selections that recent sorts and filters of it produced
// (page/row_selection.h), and the latest selection that a first page wished built.
//
// It hangs on the connection itself (SQLite client data), so a storage switch, which closes
// the connection, discards it with it. A sheet's entry stays valid while the connection's
// change counter, its schema version, the file's data version (a commit by another program on
// the same file) and the core's own stamp (bumped after SQL text the core does not control:
// console statements, edit lists) are as they were when its positions were built. Within an
// open transaction nothing is kept, because a later ROLLBACK would undo rows without moving
// the change counter. Taking a LockedConnection, every function runs under the connection
// lock, which guards the cache as it guards the connection.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"
#include "invoke/page/row_selection.h"
#include "invoke/page/sheet_positions.h"

namespace gridlark {

// What is cached for one sheet.
struct SheetCache {
  SheetPositions positions;
  std::list<RowSelection> selections;  // most recently used first
  // Which of the connection's builds of cached positions this is (0 when it is not cached):
  // what a selection built apart from the lock was built for.
  std::uint64_t generation = 0;
  std::optional<LeadingRows> leading;  // of the latest first page that found them

  // The cached selection for `key`, moved to the front; nullptr when there is none.
  RowSelection* find_selection(const std::string& key);
  // Keeps `selection` in place of any other for its key, dropping the least recently used
  // beyond a few, and answers where it is kept.
  RowSelection& keep_selection(RowSelection&& selection);
};

// What is cached for `table`, its positions rebuilt first (and its selections dropped) when
// the table may have changed since they were built. `scratch` holds them when they cannot be
// kept (an open transaction). The answer points into the connection's cache or into `scratch`
// and is valid until the next call.
Result<SheetCache*> cached_sheet(const LockedConnection& locked, std::string_view table,
                                 SheetCache& scratch);

// The cache of `table` if it is the one of `generation` and the table has not changed since
// (nullptr otherwise, and within an open transaction).
Result<SheetCache*> unchanged_sheet(const LockedConnection& locked, std::string_view table,
                                    std::uint64_t generation);

// Builds and keeps the positions of `table` now, so that its first page does not wait for
// them (a worker calls it before announcing a finished sheet).
Status keep_positions(const LockedConnection& locked, std::string_view table);

// Declares everything cached on the connection stale.
void forget_positions(const LockedConnection& locked);

// A sort or filter whose first page was answered without building its selection: the
// selection is built after the answer (by a worker, between commands), so that the next pages
// are slices of it. Only the latest wish of the connection is kept.
struct WantedSelection {
  SelectArgs args;
  std::vector<std::string> values;  // the filter values, as check_select_request gives them
};

// Keeps `wanted` in place of any earlier wish; answers whether a build is to be started,
// false while one is on its way, which takes every wish until it ends.
bool want_selection(const LockedConnection& locked, WantedSelection wanted);

// The latest wish, taken away (nullopt when there is none).
std::optional<WantedSelection> take_wanted_selection(const LockedConnection& locked);

// The build on its way ends (having taken every wish): a later wish starts a new one.
void selection_build_ended(const LockedConnection& locked);

}  // namespace gridlark
