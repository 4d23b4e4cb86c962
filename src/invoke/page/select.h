// invoke_select: one page of a sheet with each row's id, position and stored ordinal, and the
// sheet's live count.
//
// Two kinds of ways give the same answer: the plain one counts and numbers every live row on
// each call; the others (page/strategies.h) look the count and the positions up in the
// positions cached on the connection (page/page_cache.h) and take the page's ids straight from
// them (the default order) or from the cached selection of the request's sort and filters
// instead of scanning past `offset` rows. Whenever they cannot answer (a missing table or
// column, a cell of another type, a bound that SQLite cannot take) the plain way runs, so
// errors read the same as well.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"

namespace gridlark {

struct TablePage {
  std::int64_t total = 0;           // live rows of the sheet
  std::int64_t filtered_total = 0;  // live rows that the filters let through
  std::string data = "[]";          // the JSON array of the page's rows of cell texts
  std::vector<sqlite3_int64> ids;
  std::vector<double> ordinals;                        // positions among the live rows
  std::vector<std::optional<double>> stored_ordinals;  // each row's `ordinal` column
};

// Checks operators, directions and filter values before anything runs. A filter value must be
// exactly one single-quoted text literal; its content goes to `values`, to be bound.
Status check_select_request(const SelectArgs& args, std::vector<std::string>& values);

// The plain algorithm.
Status select_page_plain(const LockedConnection& locked, const SelectArgs& args, TablePage& page);

// Which way answered a page (for tests): the cached ids of the default order, the cached
// selection of a sort or filter, a first page of a new sort before its selection is built (the
// page statement where it walks an index in the page order, a walk of the sort column's index,
// the best rows of one pass over the sort column, or a slice of the leading rows that such a
// pass found for an earlier page), the ids of a sorted or filtered page read first and its rows
// then by id, the page statement with cached positions, or the plain algorithm.
enum class SelectPath {
  kept_ids,
  kept_selection,
  first_page_statement,
  first_page_index,
  first_page_top,
  first_page_leading,
  kept_sorted_ids,
  kept_positions,
  plain
};

// The cached ways with the plain one as their fallback. A first page answered before its
// selection is built leaves a wish for it (page/page_cache.h); `build_after` is then set when a
// build is to be started.
Status select_page(const LockedConnection& locked, const SelectArgs& args, TablePage& page,
                   SelectPath* path = nullptr, bool* build_after = nullptr);

// Builds and keeps the selection that the latest first page wished for, if it is not kept yet.
Status build_wanted_selection(const LockedConnection& locked);

// The compact JSON of the page, keys in the order total, data, ids, ordinals, storedOrdinals,
// filteredTotal.
std::string respond_select_page(const TablePage& page);

}  // namespace gridlark
