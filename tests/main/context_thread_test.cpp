// The application context is built on a thread of its own with an 8 MiB stack, which start-up
// joins before it goes on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <thread>

#include "main/context_thread.h"

namespace gridlark {
namespace {

TEST(ContextThread, RunsTheTaskOnANamedThreadWithAnEightMiBStackAndJoinsIt) {
  std::size_t stack = 0;
  char name[16] = {};
  std::thread::id ran_on;
  run_on_big_stack("build-context", kContextThreadStack, [&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    ASSERT_EQ(pthread_attr_getstacksize(&attr, &stack), 0);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    ran_on = std::this_thread::get_id();
  });
  // Joined: everything the task wrote is visible here.
  EXPECT_EQ(kContextThreadStack, 8u * 1024 * 1024);
  EXPECT_GE(stack, kContextThreadStack);
  EXPECT_STREQ(name, "build-context");
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(ContextThreadDeath, AThreadThatCannotStartIsFatal) {
  // A stack larger than the address space cannot be given to any thread.
  EXPECT_DEATH(run_on_big_stack("too-big", ~0UL - 4096, [] {}),
               "unable to create thread with 8MiB stack");
}

}  // namespace
}  // namespace gridlark
