/*
 * Checks that run_on_large_stack runs its work on a different thread whose stack holds at least
 * kStartupStackBytes, and that a 2^62-byte request fails with a text that starts with the fatal
 * message and includes an OS error number.
 */
#include "shell/large_stack_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

namespace pennaro {
namespace {

TEST(LargeStackThread, RunsTheWorkOnAThreadWithTheRequestedStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  pthread_t caller = pthread_self();
  std::optional<std::string> failure = run_on_large_stack([&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    // pthread_getattr_np reports the running thread's actual attributes, including its stack size.
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  EXPECT_FALSE(failure);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, kStartupStackBytes);
}

TEST(LargeStackThread, AnImpossibleStackIsReportedWithTheFatalText) {
  std::optional<std::string> failure = run_on_large_stack([] {}, static_cast<std::size_t>(1) << 62);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("unable to create thread with 8MiB stack", 0), 0u) << *failure;
  EXPECT_NE(failure->find("(os error "), std::string::npos) << *failure;
}

}  // namespace
}  // namespace pennaro
