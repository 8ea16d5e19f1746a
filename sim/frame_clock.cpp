// A board's timing on the machine's clock.
#include "sim/frame_clock.h"

#include <algorithm>
#include <numeric>

#include "platform/kernel/clock.h"

namespace sim {

Cadence::Cadence(int64_t start, uint64_t events, uint64_t seconds) : start_(start) {
  events = std::max<uint64_t>(events, 1);
  const uint64_t numerator = kUnitsPerSecond * std::max<uint64_t>(seconds, 1);
  const uint64_t divisor = std::gcd(numerator, events);
  periodNumerator_ = numerator / divisor;
  periodDenominator_ = events / divisor;
}

int64_t Cadence::Due(uint64_t index) const {
  const unsigned __int128 offset = static_cast<unsigned __int128>(index + 1) * periodNumerator_ / periodDenominator_;
  return start_ + static_cast<int64_t>(offset);
}

FrameClock::FrameClock(std::function<int64_t(int64_t)> runDue) : runDue_(std::move(runDue)) {}

FrameClock::~FrameClock() { Stop(); }

void FrameClock::Start() {
  if (thread_.joinable()) return;
  stopRequested_ = false;
  thread_ = std::thread([this] { Run(); });
}

void FrameClock::Stop() {
  stopRequested_ = true;
  if (thread_.joinable()) thread_.join();
}

void FrameClock::Run() {
  while (!stopRequested_) {
    const int64_t next = runDue_(platform::Now100ns());
    platform::SleepUntil100ns(std::min(next, platform::Now100ns() + kLongestSleep));
  }
}

}  // namespace sim
