/*
 * Keeps a count of detached worker threads under a mutex. spawn_worker raises it before starting
 * each thread, each thread lowers it once its body returns, and wait_for_workers sleeps until the
 * count is zero.
 */
#include "invoke/workers.h"

#include <condition_variable>
#include <mutex>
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
}  // namespace

void spawn_worker(std::function<void()> body) {
  {
    std::lock_guard lock(g_mutex);
    ++g_running;
  }
  try {
    std::thread([work = std::move(body)] {
      work();
      // Reached only when work returns normally.
      worker_ended();
    }).detach();
  } catch (const std::system_error& e) {
    fatal(std::string("unable to start a worker thread: ") + e.what());
  }
}

void wait_for_workers() {
  std::unique_lock lock(g_mutex);
  g_idle.wait(lock, [] { return g_running == 0; });
}

}  // namespace gridlark
