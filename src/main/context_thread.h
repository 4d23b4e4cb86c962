// Runs one task on a thread of its own with an 8 MiB stack and waits for it: the application
// context is built there, whatever stack the main thread was given.
#pragma once

#include <functional>

namespace gridlark {

inline constexpr unsigned long kContextThreadStack = 8UL * 1024 * 1024;

// Runs `task` on a new thread named `name` (at most 15 characters) with a stack of `stack`
// bytes and joins it. A thread that cannot be created is fatal: "unable to create thread with
// 8MiB stack".
void run_on_big_stack(const char* name, unsigned long stack, const std::function<void()>& task);

}  // namespace gridlark
