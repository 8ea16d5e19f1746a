// Waiting in tests for something other threads bring about, with a deadline generous enough never to hit.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace platform_test {

// Polls `condition` until it holds (true) or 10 s have passed (false).
inline bool Eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace platform_test
