// Background workers: detached threads that the commands start and never join. The count of
// running workers lets the driver (and tests) wait until every worker has ended.
#pragma once

#include <functional>

namespace gridlark {

// Starts `body` on a new detached thread with the default stack and answers once the thread
// has started. A thread that cannot be started is fatal (an exhausted resource).
void spawn_worker(std::function<void()> body);

// Blocks until no worker started by spawn_worker is running.
void wait_for_workers();

}  // namespace gridlark
