// The import's column growth: widens the sheet table, under the connection lock, when a line
// has more fields than every line before it.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/import/channel.h"

namespace gridlark {

// The sheet table of one import and whether it has been made yet: the first record that gives
// a row makes it with that record's columns (table_shape.h), and the import makes it without
// field columns at its end when no record did.
struct ImportTable {
  std::string name;
  bool made = false;
};

// Gives the table the columns of the fields after those that `columns` names, up to `fields`,
// and then replaces `columns` with the wider snapshot. A table not yet made is made with all
// of them at once, under one hold of the lock; a made one gets every text column, then every
// number column, then every date column, each ALTER TABLE under its own hold so that the
// interface's commands and other imports run in between. `columns` changes only once all
// have succeeded, so a row never names a column that a failure left out. Takes the lock
// itself: the caller must not hold it.
Status grow_import_columns(const ConnectionHandle& conn, ImportTable& table,
                           ColumnSnapshot& columns, std::uint32_t fields);

}  // namespace gridlark
