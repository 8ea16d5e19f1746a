// A benchmark case and how it is timed: the work of one frame, timed against a memcpy and, where there is one,
// libyuv's nearest equivalent, both measured in the same run just before the case.
#pragma once

#include <benchmark/benchmark.h>
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace imaging_bench {

using Bytes = std::vector<uint8_t>;

// `bytes` random bytes, the same ones for the same size.
Bytes RandomFrame(size_t bytes);

// The work of one frame on frames it owns. A maker allocates those frames when the case runs, so that they are freed
// when it ends; it returns empty work when the case cannot run.
using FrameWork = std::function<void()>;
using MakeFrameWork = std::function<FrameWork()>;

// Reports the bytes per second of `bytes` and, as "x_memcpy", its time per frame over that of a memcpy of `bytes`;
// with `libyuv`, as "x_libyuv", its time per frame over that of libyuv's equivalent.
struct TimedCase {
  std::string name;
  size_t bytes;
  MakeFrameWork make;
  MakeFrameWork libyuv{};
};

void RunTimedCase(benchmark::State& state, const TimedCase& c);

// The memcpy/<bytes> case: a yardstick on its own.
void RunMemcpy(benchmark::State& state, size_t bytes);

}  // namespace imaging_bench
