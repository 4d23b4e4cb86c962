// Background workers: detached threads that the commands start and never join. The count of
// running workers lets the driver (and tests) wait until every worker has ended.
#pragma once

#include <functional>

namespace gridlark {

// Starts `body` on a new detached thread with the default stack and answers once the thread
// has started. A thread that cannot be started is fatal (an exhausted resource). A body that
// runs out of memory ends the worker, not the program: the failure is written to standard
// error and `on_out_of_memory` (when given) runs, so that the worker can still send the event
// that the interface waits for; whatever the body held is released on the way out.
void spawn_worker(std::function<void()> body, std::function<void()> on_out_of_memory = {});

// The same for work that may as well not happen (it only makes later answers faster): answers
// false, and runs nothing, when the thread cannot be started or the memory for it runs out.
bool try_spawn_worker(std::function<void()> body);

// Blocks until no worker started by spawn_worker is running.
void wait_for_workers();

}  // namespace gridlark
