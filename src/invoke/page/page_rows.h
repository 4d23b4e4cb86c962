// Reading a page's rows into its TablePage: the id, the stored ordinal and the requested
// cells of each row, from the page statement or by the rows' ids, and their positions from
// the cached ones.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"
#include "invoke/page/select.h"
#include "invoke/page/sheet_positions.h"

namespace gridlark {

// The rows of the page statement, without their positions.
Result<TablePage> read_page(const LockedConnection& locked, const SelectArgs& args,
                            const std::vector<std::string>& values);

// The rows with the given ids, in that order: one primary-key lookup per row, positions from
// `positions`. An id that names no row, or no live one, means the positions are stale.
Result<TablePage> read_rows_by_id(const LockedConnection& locked, const SelectArgs& args,
                                  const SheetPositions& positions,
                                  const std::vector<sqlite3_int64>& ids);

// How many live rows the filters let through: what the pager pages by, while `total` (the
// sheet's live rows) still counts the whole sheet.
Result<std::int64_t> count_filtered(const LockedConnection& locked, const SelectArgs& args,
                                    const std::vector<std::string>& values, std::int64_t total);

// Sets the positions of the page's rows from `positions`.
Status add_positions(const SheetPositions& positions, TablePage& page);

// The page's slice [first, last) of `size` selected rows.
std::pair<std::size_t, std::size_t> page_slice(const SelectArgs& args, std::size_t size);

}  // namespace gridlark
