/*
 * Runs background work on detached threads and counts the living ones under one mutex. Each thread
 * lowers the count as it ends, and the last one to end wakes wait_for_workers. run_guarded catches
 * out-of-memory from the work, so a worker that fails that way still ends and is counted out.
 */
#include "invoke/worker/spawn.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/fatal.h"

namespace gridlark {

namespace {
std::mutex g_mutex;
std::condition_variable g_idle;
int g_running = 0;

void worker_ended() {
  std::lock_guard lock(g_mutex);
  if (--g_running == 0) g_idle.notify_all();
}

void run_guarded(const std::function<void()>& work, const std::function<void()>& on_out_of_memory) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    std::fputs("gridlark: a background task ran out of memory and stopped\n", stderr);
    if (!on_out_of_memory) return;
    try {
      on_out_of_memory();
    } catch (const std::bad_alloc&) {
      std::fputs("gridlark: a background task could not report running out of memory\n", stderr);
    }
  }
}
}  // namespace

void spawn_worker(std::function<void()> body, std::function<void()> on_out_of_memory) {
  {
    std::lock_guard lock(g_mutex);
    // Counted before the thread exists, so a waiter cannot see zero while a worker is about to
    // start.
    ++g_running;
  }
  try {
    std::thread([work = std::move(body), on_oom = std::move(on_out_of_memory)] {
      run_guarded(work, on_oom);
      worker_ended();
    }).detach();
  } catch (const std::system_error& e) {
    fatal(std::string("unable to start a worker thread: ") + e.what());
  }
}

bool try_spawn_worker(std::function<void()> body) {
  {
    std::lock_guard lock(g_mutex);
    ++g_running;
  }
  try {
    std::thread([work = std::move(body)] {
      run_guarded(work, {});
      worker_ended();
    }).detach();
    return true;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // The thread never ran, so the count taken above is given back, which may wake a waiter.
  worker_ended();
  return false;
}

void wait_for_workers() {
  std::unique_lock lock(g_mutex);
  g_idle.wait(lock, [] { return g_running == 0; });
}

}  // namespace gridlark
