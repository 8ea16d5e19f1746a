// Waiting in tests for what other threads bring about, with a deadline generous enough never to be reached on a
// sound run: tests wait for conditions and never assert on how long they took.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Polls `condition` every `poll` until it holds (true) or `deadline` has passed (false). A zero `poll` only yields
// between checks, for conditions that hold only briefly.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20),
                      std::chrono::microseconds poll = std::chrono::milliseconds(1)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (poll.count() == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace test_support
