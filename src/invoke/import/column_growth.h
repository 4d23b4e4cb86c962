// The import's column growth: widens the sheet table, under the connection lock, when a line
// has more fields than every line before it.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/import/channel.h"

namespace gridlark {

// Gives `table` the columns of the fields after those that `columns` names, up to `fields`,
// and then replaces `columns` with the wider snapshot. The first line's columns go in at once
// while the table is as its creation left it (table_shape.h); otherwise, and whenever that
// cannot be done, every text column is added, then every number column, then every date
// column, each ALTER TABLE under its own hold of the lock so that the interface's commands and
// other imports run in between. `columns` changes only once all have succeeded, so a row
// never names a column that a failure left out. Takes the lock itself: the caller must not
// hold it.
Status grow_import_columns(const ConnectionHandle& conn, const std::string& table,
                           ColumnSnapshot& columns, std::uint32_t fields);

}  // namespace gridlark
