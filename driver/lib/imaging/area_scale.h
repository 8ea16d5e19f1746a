// Area-averaging downscaler of tight YUY2 frames, and the general average's per-pin tables.
#pragma once

#include <stdint.h>

#include "driver/common/kernel.h"

namespace imaging {

// The video pin's tables of the general area average, as the scalers see them: the geometry they were built for,
// the largest output width and height they hold, and where they lie (in the AreaScaleStateOf that owns them).
struct AreaScaleTables {
  volatile LONG lock;  // 0 free, 1 while a frame uses the tables
  uint32_t inputWidth;
  uint32_t inputHeight;
  uint32_t outputWidth;
  uint32_t outputHeight;
  int32_t maxOutput;
  uint64_t* columnSteps;        // one step per output luma column
  uint64_t* rowSteps;           // one step per output row
  uint64_t* chromaColumnSteps;  // one step per output macropixel
  uint32_t* rowSums;            // the source row last filtered: Y0, U, Y1, V per output macropixel
  uint32_t* outputSums;         // the output row being accumulated, same order
};

// The tables for outputs up to `MaxOutput` columns and rows, zero-initialised: the cached geometry 0 x 0 -> 0 x 0
// makes the first general reduction build them. Not copyable: the header points into the object.
template <int32_t MaxOutput>
struct AreaScaleStateOf : AreaScaleTables {
  static_assert(MaxOutput > 0 && MaxOutput % 2 == 0, "whole macropixels");

  AreaScaleStateOf()
      : AreaScaleTables{0, 0, 0, 0, 0, MaxOutput, columns, rows, chromaColumns, rowSumStore, outputSumStore} {}
  AreaScaleStateOf(const AreaScaleStateOf&) = delete;
  AreaScaleStateOf& operator=(const AreaScaleStateOf&) = delete;

 private:
  uint64_t columns[MaxOutput]{};
  uint64_t rows[MaxOutput]{};
  uint64_t chromaColumns[MaxOutput / 2]{};
  uint32_t rowSumStore[2 * MaxOutput]{};
  uint32_t outputSumStore[2 * MaxOutput]{};
};

// Output sizes a video pin's tables hold: 1920 columns, 1920 rows, 960 chroma columns.
constexpr int32_t kAreaTableMaxOutput = 1920;
using AreaScaleState = AreaScaleStateOf<kAreaTableMaxOutput>;

// A step maps output sample j of an axis (n_in samples in, n_out out) to its source samples. It packs four
// 16-bit fields, lowest first: first source index floor(j x n_in / n_out); first weight n_out - (j x n_in mod
// n_out); full count and last weight, the quotient and remainder of (n_in - first weight) / n_out. Source samples
// are n_out units wide and output samples n_in, so the weights of one output sum to n_in. An axis that is not
// reduced (n_out >= n_in) gives the nearest-below sample with weight 1.
struct AreaStep {
  uint32_t first;
  uint32_t firstWeight;
  uint32_t fullCount;
  uint32_t lastWeight;
};
uint64_t MakeAreaStep(uint32_t j, uint32_t nIn, uint32_t nOut);
AreaStep UnpackAreaStep(uint64_t step);

// Reduces a tight frame W x H to w x h at `pitch` (0 or less: tight), averaging exact areas with integer weights
// and rounding halves up, luma and each of U and V on their own. First match: the 4K to 1080 kernel, the 3:2, 2:1,
// 4:3, 5:4 and 3:1 kernels, else the general average with `state`'s tables (or, when the output exceeds them,
// another frame holds them or there is no state, the same average computed on the fly). Odd widths, sizes above 65535 (the steps hold 16 bits)
// and areas whose sums would not fit 32 bits are refused.
void VideoDownscalerYUY2(AreaScaleTables* state, const uint8_t* source, uint8_t* destination, int32_t inputWidth,
                         int32_t inputHeight, int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// The general average in table form: rebuilds the steps when the geometry changed, then filters each source row
// once (AreaScaleRow into row sums), accumulates weighted row sums into output sums and divides by the area.
void UpdateAreaScaleTables(AreaScaleTables* state, int32_t inputWidth, int32_t inputHeight, int32_t outputWidth,
                           int32_t outputHeight);
void AreaScaleTable(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                    int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight,
                    const uint64_t* columnSteps, const uint64_t* rowSteps, const uint64_t* chromaColumnSteps,
                    uint32_t* rowSums, uint32_t* outputSums);
void AreaScaleRow(const uint8_t* sourceRow, uint32_t* rowSums, int32_t inputWidth, int32_t outputWidth,
                  const uint64_t* columnSteps, const uint64_t* chromaColumnSteps);

// The general average without tables, giving the same bytes: luma, then U and V on the chroma geometry.
void AreaScaleLuma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight);
void AreaScaleChroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight);

}  // namespace imaging
