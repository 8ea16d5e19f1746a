// Timing a case against its yardsticks.
#include "bench/timed_case.h"

#include <string.h>

#include <chrono>
#include <random>

namespace imaging_bench {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per call of `work`, warm, averaged over about 0.2 s.
double YardstickSeconds(const FrameWork& work) {
  for (int i = 0; i < 3; ++i) work();
  int64_t calls = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> elapsed{};
  // Runs at least once, so `calls` is not zero in the division even when one call outlasts 0.2 s.
  do {
    work();
    benchmark::ClobberMemory();
    ++calls;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < 0.2);
  return elapsed.count() / static_cast<double>(calls);
}

double MemcpySeconds(size_t bytes) {
  const Bytes from = RandomFrame(bytes);
  Bytes to(bytes);
  return YardstickSeconds([&] { memcpy(to.data(), from.data(), bytes); });
}

}  // namespace

Bytes RandomFrame(size_t bytes) {
  std::mt19937 random(static_cast<uint32_t>(bytes));
  Bytes frame(bytes);
  for (auto& b : frame) b = static_cast<uint8_t>(random());
  return frame;
}

void RunTimedCase(benchmark::State& state, const TimedCase& c) {
  // The benchmark library may call this function several times with growing iteration counts, and
  // each call measures the yardsticks again.
  const double memcpySeconds = MemcpySeconds(c.bytes);
  double libyuvSeconds = 0;
  if (c.libyuv) libyuvSeconds = YardstickSeconds(c.libyuv());  // its frames go before the case's are made
  const FrameWork work = c.make();
  // An empty std::function throws when called, so this check has to come before the warm-up call.
  if (!work) {
    state.SkipWithError("the case could not be set up");
    return;
  }
  work();  // warm
  int64_t frames = 0;
  // A clock of its own gives the loop's wall time in the same terms as YardstickSeconds, so that
  // the ratios compare like with like.
  const auto start = Clock::now();
  for (auto _ : state) {
    work();
    benchmark::ClobberMemory();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double perFrame = seconds / static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<int64_t>(c.bytes) * state.iterations());
  // Above 1 means slower than the memcpy: 3 ms a frame against 1.5 ms gives 2.
  state.counters["x_memcpy"] = perFrame / memcpySeconds;
  if (c.libyuv) state.counters["x_libyuv"] = perFrame / libyuvSeconds;
}

void RunMemcpy(benchmark::State& state, size_t bytes) {
  const Bytes from = RandomFrame(bytes);
  Bytes to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    // Makes the compiler treat the copied bytes as used, so that it does not drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

}  // namespace imaging_bench
