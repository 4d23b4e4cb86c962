// invoke_to_file_base and invoke_to_memory_base: the whole working database copied with the
// online backup into a newly opened connection, which takes the old one's place inside the
// mutex only after every page was copied. Every failure leaves the old connection in place.
#pragma once

#include <string>

#include "common/status.h"
#include "db_manager/db_manager.h"

namespace gridlark {

// Copies the current connection's main database into `target` (a path, an SQLite URI or
// ":memory:") and makes the new connection the working one. The caller holds the lock.
Status switch_storage(LockedConnection& locked, const std::string& target);

}  // namespace gridlark
