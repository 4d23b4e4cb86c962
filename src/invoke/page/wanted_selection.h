// Building the selection that a first page wished for (page/page_cache.h), after its answer.
#pragma once

#include "common/status.h"
#include "db_manager/db_manager.h"

namespace gridlark {

// Builds and keeps the latest wished selection on a worker, so that the build waits for the
// commands that come meanwhile (the next page of the same sort among them, which then finds
// it done or answers as the first did). Without a worker the wish is dropped: the next pages
// answer as the first did, and a deep one builds the selection itself.
void start_selection_build(const ConnectionHandle& conn);

}  // namespace gridlark
