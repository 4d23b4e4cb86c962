/*
 * Keeps one process-wide registry, guarded by one mutex, that counts the live RunningExport
 * objects and holds the temporary paths they have tracked. Construction counts an export, track
 * records its path, and destruction uncounts it, erases its path and wakes waiters.
 * stop_running_exports raises the stop flag, waits for the count to reach zero or for the patience
 * to run out, and then unlinks the paths that remain.
 */
#include "invoke/export/running_exports.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "common/native_path.h"

namespace gridlark {
namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable ended;
  // A multiset, so two exports that track the same path each hold their own entry, and a
  // destructor erases only one.
  std::multiset<std::string> paths;
  int running = 0;
  std::atomic<bool> stopping{false};
};

Registry& registry() {
  // The program ends with _Exit, so workers never meet a destroyed registry.
  static Registry instance;
  return instance;
}

}  // namespace

RunningExport::RunningExport() {
  Registry& r = registry();
  const std::scoped_lock lock(r.mutex);
  ++r.running;
}

void RunningExport::track(const std::string& temporary_path) {
  // Only the first non-empty path is kept, so each export inserts at most one entry.
  if (temporary_path.empty() || !path_.empty()) return;
  Registry& r = registry();
  const std::scoped_lock lock(r.mutex);
  path_ = temporary_path;
  r.paths.insert(path_);
}

RunningExport::~RunningExport() {
  Registry& r = registry();
  {
    const std::scoped_lock lock(r.mutex);
    --r.running;
    if (!path_.empty()) {
      const auto it = r.paths.find(path_);
      if (it != r.paths.end()) r.paths.erase(it);
    }
  }
  // Notified after the lock is released, so the woken waiter can take the mutex at once.
  r.ended.notify_all();
}

bool export_stop_requested() { return registry().stopping.load(std::memory_order_relaxed); }

int stop_running_exports(std::chrono::milliseconds patience) {
  Registry& r = registry();
  r.stopping.store(true, std::memory_order_relaxed);
  std::unique_lock lock(r.mutex);
  const int asked = r.running;
  r.ended.wait_for(lock, patience, [&r] { return r.running == 0; });
  // Still under the lock: these are paths of exports that did not end in time; their destructors
  // later find nothing to erase.
  for (const auto& path : r.paths) native_unlink(path);
  r.paths.clear();
  return asked;
}

}  // namespace gridlark
