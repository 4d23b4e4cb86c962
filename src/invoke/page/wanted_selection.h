// Building the selection that a first page wished for (page/page_cache.h), after its answer
// and without making any command wait for it: the pass over the rows holds the lock, but gives
// it up as soon as a command asks for it (and is made again from the start once the commands
// are served), and the ordering of the rows runs without the lock.
#pragma once

#include "common/status.h"
#include "db_manager/db_manager.h"

namespace gridlark {

// Builds and keeps the latest wished selection on a worker. Without a worker the wish is
// dropped: the next pages answer as the first did, and a deep one builds the selection itself.
void start_selection_build(const ConnectionHandle& conn);

}  // namespace gridlark
