/*
 * Runs a task synchronously on a pthread with an explicit stack size. The attributes and the Job
 * live on the caller's stack. The new thread gets the Job's address, and pthread_join blocks the
 * caller, which keeps both alive for the whole run.
 */
#include "main/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "common/fatal.h"

namespace gridlark {

namespace {

struct ThreadAttr {
  pthread_attr_t attr{};
  ThreadAttr() { require(pthread_attr_init(&attr) == 0, "pthread_attr_init failed"); }
  ~ThreadAttr() { pthread_attr_destroy(&attr); }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
};

struct Job {
  const char* name;
  const std::function<void()>* task;
};

void* thread_main(void* data) {
  const auto* job = static_cast<const Job*>(data);
  // Naming is cosmetic; the task runs whether or not the name was set.
  pthread_setname_np(pthread_self(), job->name);
  (*job->task)();
  return nullptr;
}

}  // namespace

void run_on_big_stack(const char* name, unsigned long stack, const std::function<void()>& task) {
  ThreadAttr attr;
  Job job{name, &task};
  pthread_t thread{};
  if (pthread_attr_setstacksize(&attr.attr, stack) != 0 ||
      pthread_create(&thread, &attr.attr, thread_main, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  require(pthread_join(thread, nullptr) == 0, "joining the context thread failed");
}

}  // namespace gridlark
