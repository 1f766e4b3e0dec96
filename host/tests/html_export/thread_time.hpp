// Timing for the complexity tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

namespace pennaro::testing {

// Processor time of this thread: what other programs on a busy machine take is not counted.
// Windows counts a thread's time in scheduler ticks (about 16 ms), too coarse for these runs:
// there the steady clock serves.
inline double thread_seconds() {
#ifdef _WIN32
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

// The least time of five runs of `work` over `text`, as a multiple of a linear floor over the same
// text (a copy and a count of one byte), so that a larger text's slower memory is not held against it.
template <typename Work>
double time_over_floor(const std::string& text, Work work) {
  double best = 1e9;
  double floor = 1e9;
  for (int run = 0; run < 5; ++run) {
    double start = thread_seconds();
    work(text);
    best = std::min(best, thread_seconds() - start);
    start = thread_seconds();
    const std::string copy = text;
    volatile auto count = std::count(copy.begin(), copy.end(), '(');
    (void)count;
    floor = std::min(floor, thread_seconds() - start);
  }
  return best / floor;
}

}  // namespace pennaro::testing
