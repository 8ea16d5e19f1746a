// Shared shape of the area kernels: exact overlap weights per axis, and the SSE2 form of the whole-frame kernels.
#pragma once

#include <stdint.h>

namespace imaging {

constexpr int kMaxAreaPeriod = 32;  // source samples per period: 4096 -> 1920 is 32 -> 15, the longest
constexpr int kMaxAreaTaps = 4;     // source samples one output sample overlaps

// One axis of a kernel: `in` source samples give `out` output samples per period. Output sample k of a period
// covers [k x in, (k + 1) x in) in units where a source sample is `out` wide; its taps are the source samples it
// overlaps from `first`, each weighted by the overlap. The weights of one output sum to `in`.
struct AreaAxis {
  int32_t in;
  int32_t out;
  uint8_t first[kMaxAreaPeriod];
  uint8_t taps[kMaxAreaPeriod];
  uint8_t weight[kMaxAreaPeriod][kMaxAreaTaps];
};

// The source samples output k of a period overlaps.
constexpr int32_t AreaTapCount(int32_t in, int32_t out, int32_t k) {
  return (k * in + in + out - 1) / out - k * in / out;
}

// An axis fits the tables when it is reduced, its period is at most 32 samples and no output overlaps more than
// 4 source samples (always so for in <= 3 x out; 16:5, for one, fits too).
constexpr bool AreaAxisFits(int32_t in, int32_t out) {
  if (out < 1 || out >= in || in > kMaxAreaPeriod) return false;
  for (int32_t k = 0; k < out; ++k)
    if (AreaTapCount(in, out, k) > kMaxAreaTaps) return false;
  return true;
}
static_assert(AreaAxisFits(16, 5) && !AreaAxisFits(17, 5) && AreaAxisFits(32, 15), "taps counted per output");

// For an axis that fits.
constexpr AreaAxis MakeAreaAxis(int32_t in, int32_t out) {
  AreaAxis axis{};
  axis.in = in;
  axis.out = out;
  for (int32_t k = 0; k < out; ++k) {
    const int32_t begin = k * in;
    const int32_t end = begin + in;
    axis.first[k] = static_cast<uint8_t>(begin / out);
    int32_t t = 0;
    for (int32_t s = begin / out; s * out < end; ++s, ++t) {
      const int32_t lo = s * out > begin ? s * out : begin;
      const int32_t hi = (s + 1) * out < end ? (s + 1) * out : end;
      axis.weight[k][t] = static_cast<uint8_t>(hi - lo);
    }
    axis.taps[k] = static_cast<uint8_t>(t);
  }
  return axis;
}

// The kernels with their across (horizontal) and down (vertical) periods.
enum class AreaKernel { k3to2, k2to1, k4to3, k5to4, k3to1, k4096To1920 };

// Whole-frame wrappers of the 3:2, 2:1 and 4:3 kernels, as Scale5to4 and Scale3to1 are: true when the frame has
// their ratio and was reduced.
bool Scale3to2(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch);
bool Scale2to1(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch);
bool Scale4to3(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// The 3:2 and 2:1 kernels with their horizontal step done in registers.
void Scale3to2Frame_SSE2(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                         int32_t inputWidth, int32_t rowGroups);
void Scale2to1Frame_SSE2(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                         int32_t inputWidth, int32_t rowGroups);

// A whole frame through one kernel, luma and chroma in one pass: `inputWidth` pixels per source row (a multiple of
// twice the across period), `rowGroups` periods of source rows.
void AreaKernelFrame_SSE2(AreaKernel kernel, const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes,
                          int32_t pitch, int32_t inputWidth, int32_t rowGroups);

// The general area average of a tight W x H frame as a kernel: when both axes are reduced and their periods
// (W : w and H : h in lowest terms) are short enough, reduces the frame and returns true; otherwise writes nothing
// and returns false. Gives the same bytes as the table form.
bool AreaAverageFrame_SSE2(const uint8_t* source, uint8_t* destination, int32_t pitch, int32_t inputWidth,
                           int32_t inputHeight, int32_t outputWidth, int32_t outputHeight);

}  // namespace imaging
