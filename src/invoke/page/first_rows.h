// The first rows of a sort on one column, without sorting every live row: from a walk of the
// column's index where it has one, else from one pass over the column that keeps only the
// best rows seen so far, as a heap of as many rows as the pages up to the one asked for hold.
// What the first page of a new sort needs, in the time of a few index pages or of reading the
// column once, where its whole selection (page/selection_build.h) also sorts every live row.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/page/sheet_positions.h"
#include "invoke/page/value_order.h"

namespace gridlark {

// The ids of the first `count` live rows of `table` ordered by `column` (descending when
// `descending`), rows with equal values in the order `ties` gives, in page order. The column
// must sort by bytes (sorts_by_bytes, page/sort_keys.h).
Result<std::vector<sqlite3_int64>> first_sorted_ids(const LockedConnection& locked,
                                                    const std::string& table,
                                                    const std::string& column, bool descending,
                                                    TieOrder ties, const SheetPositions& positions,
                                                    std::size_t count);

// The same from a walk of the column's own index: `walk_sql` selects the id and the column in
// the index's order in the direction of the sort (its plan a scan of that index alone), so
// the walk passes the live rows of the page order and stops soon after the `count`-th (rows
// with equal values it gives by id in the walk's direction; a run of them at the end is read
// whole when `ties` asks the other way). Declines (nullopt) when the walk would pass more rows
// than is worth it (a long run of equal values, many deleted rows).
Result<std::optional<std::vector<sqlite3_int64>>> first_ids_by_walk(const LockedConnection& locked,
                                                                    const std::string& walk_sql,
                                                                    bool descending, TieOrder ties,
                                                                    const SheetPositions& positions,
                                                                    std::size_t count);

}  // namespace gridlark
