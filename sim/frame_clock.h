// A board's timing: due times of periodic events from a stream's start, and the thread that runs them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace sim {

inline constexpr int64_t kUnitsPerSecond = 10'000'000;  // the machine clock counts 100 ns units
inline constexpr int64_t kNever = INT64_MAX;             // the due time of work that is not scheduled
// A timeline whose clock thread fell further behind than this (250 ms) skips the events it missed instead of
// bursting them out; shorter delays are caught up event by event, so a busy machine only delays them.
inline constexpr int64_t kLongestLag = 2'500'000;

// Event i of a stream that started at `start` falls due at start + (i + 1) x period, the period being
// periodNumerator / periodDenominator units. Each due time is computed from the start, so rounding never accumulates.
class Cadence {
 public:
  Cadence() = default;
  // `events` per `seconds` (for instance 2 x 60 per 1 for the two parts of 60 frames a second).
  Cadence(int64_t start, uint64_t events, uint64_t seconds);
  int64_t Due(uint64_t index) const;
  int64_t Start() const { return start_; }

 private:
  int64_t start_ = 0;
  uint64_t periodNumerator_ = kUnitsPerSecond;
  uint64_t periodDenominator_ = 1;
};

// One thread per board. It calls `runDue(now)`, which does the work due by `now` and returns when the next work falls
// due, and sleeps until then on the machine's clock, never longer than kLongestSleep, so that new work (a channel
// just enabled) and Stop() are noticed.
class FrameClock {
 public:
  static constexpr int64_t kLongestSleep = 50'000;  // 5 ms

  explicit FrameClock(std::function<int64_t(int64_t)> runDue);
  ~FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  void Start();
  // Returns once the thread has finished its current work and ended.
  void Stop();

 private:
  void Run();

  std::function<int64_t(int64_t)> runDue_;
  std::atomic<bool> stopRequested_{false};
  std::thread thread_;
};

}  // namespace sim
