/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until it finishes. The
 * callable and any exception it throws pass through a Work record on the caller's stack. That
 * record stays valid because the caller joins the thread before returning.
 */
#include "shell/large_stack_thread.hpp"

#include "platform/system_error.hpp"

#include <pthread.h>

#include <exception>

namespace pennaro {
namespace {

struct Work {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_work(void* raw) {
  auto* state = static_cast<Work*>(raw);
  try {
    (*state->work)();
  } catch (...) {
    // An exception cannot leave the thread's entry function, so it is stored here and rethrown on
    // the calling thread after the join.
    state->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> run_on_large_stack(const std::function<void()>& work, std::size_t stack_bytes) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return "unable to create thread with 8MiB stack: " + system_error_text(error);
  }
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  Work state{&work, nullptr};
  pthread_t thread{};
  // Creation is skipped when the stack size was refused, so one error path reports either failure.
  if (error == 0) error = pthread_create(&thread, &attributes, run_work, &state);
  pthread_attr_destroy(&attributes);
  if (error != 0) return "unable to create thread with 8MiB stack: " + system_error_text(error);

  if (int join_error = pthread_join(thread, nullptr); join_error != 0) {
    return "failed to join on thread: " + system_error_text(join_error);
  }
  // A failure inside the work is a broken invariant of the start-up: let it end the process.
  if (state.failure) std::rethrow_exception(state.failure);
  return std::nullopt;
}

}  // namespace pennaro
