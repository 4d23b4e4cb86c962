// Kept positions of a sheet's live rows (id → 1-based place in sheet order) and its live
// count, so that a page looks positions up instead of numbering every live row on each call;
// and, beside them, the selections that recent sorts and filters of the sheet produced.
//
// They are kept on the connection itself (SQLite client data), so a storage switch, which
// closes the connection, discards them with it. They stay valid while the connection's change
// counter, its schema version, the file's data version (a commit by another program on the
// same file) and the core's own stamp (bumped after SQL text the core does not control:
// console statements, edit lists) are as they were when the positions were built. Within an
// open transaction nothing is kept, because a later ROLLBACK would undo rows without moving
// the change counter. Every function expects the connection lock to be held.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"
#include "invoke/command_args.h"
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

// How rows with equal sort keys follow each other in a selection.
enum class TieOrder { ascending_id, descending_id };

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

// The live rows that one sort and filter of a sheet lets through, in page order: as ids, or,
// in sheet order, as marks of their positions.
struct KeptSelection {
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

struct KeptSheet {
  SheetPositions positions;
  std::list<KeptSelection> selections;  // most recently used first

  // The kept selection for `key`, moved to the front; nullptr when there is none.
  KeptSelection* find_selection(const std::string& key);
  // Keeps `selection` in place of any other for its key, dropping the least recently used
  // beyond a few, and answers where it is kept.
  KeptSelection& keep_selection(KeptSelection&& selection);
};

// Builds the positions of `table` from scratch (the plain numbering of every live row).
Status build_positions(sqlite3* db, std::string_view table, SheetPositions& out);

// What is kept for `table`, its positions rebuilt first (and its selections dropped) when the
// table may have changed since they were built. `scratch` holds them when they cannot be kept
// (an open transaction). The answer points into the connection's store or into `scratch` and
// is valid until the next call.
Status current_sheet(sqlite3* db, std::string_view table, KeptSheet& scratch, KeptSheet*& out);

// Builds and keeps the positions of `table` now, so that its first page does not wait for
// them (a worker calls it before announcing a finished sheet).
Status keep_positions(sqlite3* db, std::string_view table);

// Declares every kept position of the connection stale.
void forget_positions(sqlite3* db);

// A sort or filter whose first page was answered without building its selection: the
// selection is built after the answer (by a worker, between commands), so that the next pages
// are slices of it. Only the latest wish of the connection is kept.
struct WantedSelection {
  SelectArgs args;
  std::vector<std::string> values;  // the filter values, as check_select_request gives them
};

// Keeps `wanted` in place of any earlier wish; answers whether a build is to be started,
// false while one that will take this wish is already on its way.
bool want_selection(sqlite3* db, WantedSelection wanted);

// The latest wish, taken away (nullopt when there is none); a later wish starts a new build.
std::optional<WantedSelection> take_wanted_selection(sqlite3* db);

}  // namespace gridlark
