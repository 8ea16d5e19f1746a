// The general area average: step tables, the table form that filters each source row once, and the table-free form.
#include <stdint.h>

#include "driver/lib/imaging/area_divide.h"
#include "driver/lib/imaging/area_scale.h"

namespace imaging {

namespace {

// Weighted sum of one output sample's source samples `stride` bytes apart; full samples weigh `fullWeight`.
// The last sample is visited only when its weight is not 0: for the last output of an axis it would be the sample
// one past the end.
uint32_t StepSum(const uint8_t* samples, int32_t stride, const AreaStep& s, uint32_t fullWeight) {
  const uint8_t* p = samples + static_cast<int64_t>(s.first) * stride;
  // An axis that is not reduced has weight 1 here and no full or last samples, so the sum is then
  // simply the one sample at `first`.
  uint32_t sum = s.firstWeight * p[0];
  uint32_t full = 0;
  // Full samples share one weight, so they are added up unweighted and multiplied once afterwards.
  for (uint32_t t = 1; t <= s.fullCount; ++t) full += p[static_cast<int64_t>(t) * stride];
  sum += fullWeight * full;
  if (s.lastWeight != 0) sum += s.lastWeight * p[static_cast<int64_t>(s.fullCount + 1) * stride];
  return sum;
}

// Calls visit(row, weight) for every source row with a weight in output row i's area.
template <typename Visit>
void ForEachRow(const AreaStep& s, uint32_t fullWeight, Visit visit) {
  // The first row is visited unconditionally and rows come in ascending order; AreaScaleTable
  // relies on both, to start its sums afresh and to reuse the row it filtered last.
  visit(static_cast<int64_t>(s.first), s.firstWeight);
  for (uint32_t t = 1; t <= s.fullCount; ++t) visit(static_cast<int64_t>(s.first) + t, fullWeight);
  if (s.lastWeight != 0) visit(static_cast<int64_t>(s.first) + s.fullCount + 1, s.lastWeight);
}

// An axis contributes its input size to the divisor when it is reduced, else 1 (nearest-below, weight 1).
uint32_t AxisTotal(int32_t in, int32_t out) { return out < in ? static_cast<uint32_t>(in) : 1u; }

}  // namespace

// Works in units where a source sample is nOut wide and output j covers nIn of them from j x nIn.
// For 5 -> 3 and j = 1 the span is [5, 10): first = 1, firstWeight = 3 - 5 % 3 = 1, fullCount = 4
// / 3 = 1, lastWeight = 4 % 3 = 1, and 1 + 3 + 1 gives back nIn. An axis that is not reduced takes
// the nearest source sample at or below, with weight 1.
uint64_t MakeAreaStep(uint32_t j, uint32_t nIn, uint32_t nOut) {
  const uint64_t position = static_cast<uint64_t>(j) * nIn;
  const uint64_t first = position / nOut;
  uint64_t firstWeight = 1, fullCount = 0, lastWeight = 0;
  if (nOut < nIn) {
    // Lies in 1..nOut, and nOut < nIn here, so the unsigned subtractions from nIn below cannot
    // wrap.
    firstWeight = nOut - position % nOut;
    fullCount = (nIn - firstWeight) / nOut;
    lastWeight = (nIn - firstWeight) % nOut;
  }
  // Each field keeps 16 bits, so axis sizes must not exceed 65535; VideoDownscalerYUY2 rejects
  // larger ones before it gets here.
  return (first & 0xFFFF) | (firstWeight & 0xFFFF) << 16 | (fullCount & 0xFFFF) << 32 | (lastWeight & 0xFFFF) << 48;
}

AreaStep UnpackAreaStep(uint64_t step) {
  return {static_cast<uint32_t>(step & 0xFFFF), static_cast<uint32_t>((step >> 16) & 0xFFFF),
          static_cast<uint32_t>((step >> 32) & 0xFFFF), static_cast<uint32_t>((step >> 48) & 0xFFFF)};
}

// Writes w column steps and h row steps without checking room, so the caller must first compare
// both with maxOutput, and must hold the state's lock while the tables are filled and read.
void UpdateAreaScaleTables(AreaScaleTables* state, int32_t inputWidth, int32_t inputHeight, int32_t outputWidth,
                           int32_t outputHeight) {
  const uint32_t W = static_cast<uint32_t>(inputWidth), H = static_cast<uint32_t>(inputHeight);
  const uint32_t w = static_cast<uint32_t>(outputWidth), h = static_cast<uint32_t>(outputHeight);
  // Steps depend on the four sizes alone, so a run of frames of one geometry computes them once.
  if (state->inputWidth == W && state->inputHeight == H && state->outputWidth == w && state->outputHeight == h) {
    return;
  }
  for (uint32_t j = 0; j < w; ++j) state->columnSteps[j] = MakeAreaStep(j, W, w);
  for (uint32_t i = 0; i < h; ++i) state->rowSteps[i] = MakeAreaStep(i, H, h);
  if (W % 2 == 0 && w % 2 == 0) {
    for (uint32_t m = 0; m < w / 2; ++m) state->chromaColumnSteps[m] = MakeAreaStep(m, W / 2, w / 2);
  }
  state->inputWidth = W;
  state->inputHeight = H;
  state->outputWidth = w;
  state->outputHeight = h;
}

// Filters one source row horizontally into undivided sums, laid out in the byte order of the
// output (Y U Y V). For 6 -> 4 pixels luma weights total 6 and chroma weights 3, doubled to 6;
// without reduction both total 1 and nothing is doubled.
void AreaScaleRow(const uint8_t* sourceRow, uint32_t* rowSums, int32_t inputWidth, int32_t outputWidth,
                  const uint64_t* columnSteps, const uint64_t* chromaColumnSteps) {
  const uint32_t lumaFull = static_cast<uint32_t>(outputWidth);
  const uint32_t chromaFull = static_cast<uint32_t>(outputWidth / 2);
  // Chroma weights total W / 2; doubled they share the luma divisor W.
  const uint32_t chromaScale = outputWidth < inputWidth ? 2 : 1;
  for (int32_t m = 0; m < outputWidth / 2; ++m) {
    const AreaStep chroma = UnpackAreaStep(chromaColumnSteps[m]);
    rowSums[4 * m + 0] = StepSum(sourceRow, 2, UnpackAreaStep(columnSteps[2 * m]), lumaFull);
    rowSums[4 * m + 1] = chromaScale * StepSum(sourceRow + 1, 4, chroma, chromaFull);
    rowSums[4 * m + 2] = StepSum(sourceRow, 2, UnpackAreaStep(columnSteps[2 * m + 1]), lumaFull);
    rowSums[4 * m + 3] = chromaScale * StepSum(sourceRow + 3, 4, chroma, chromaFull);
  }
}

// Splits the average into a horizontal pass per source row and a weighted vertical sum.
// Neighbouring output rows can share a source row, whose sums stay in rowSums: for 3 -> 2 rows,
// output 0 takes rows 0 and 1 with weights 2 and 1, output 1 takes rows 1 and 2 with weights 1 and
// 2, and row 1 is filtered once.
void AreaScaleTable(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                    int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight,
                    const uint64_t* columnSteps, const uint64_t* rowSteps, const uint64_t* chromaColumnSteps,
                    uint32_t* rowSums, uint32_t* outputSums) {
  const AreaDivider area(AxisTotal(inputHeight, outputHeight) * AxisTotal(inputWidth, outputWidth));
  const int32_t sums = 2 * (outputWidth / 2) * 2;
  // No source row has index -1, so the first visit always filters.
  int64_t lastFiltered = -1;
  for (int32_t i = 0; i < outputHeight; ++i) {
    bool firstRow = true;
    ForEachRow(UnpackAreaStep(rowSteps[i]), static_cast<uint32_t>(outputHeight), [&](int64_t row, uint32_t weight) {
      if (row != lastFiltered) {
        AreaScaleRow(source + row * sourceRowBytes, rowSums, inputWidth, outputWidth, columnSteps, chromaColumnSteps);
        lastFiltered = row;
      }
      // The first visit overwrites what the previous output row left. The sums fit 32 bits because
      // the caller bounds 255 x area plus rounding.
      for (int32_t k = 0; k < sums; ++k) outputSums[k] = (firstRow ? 0 : outputSums[k]) + weight * rowSums[k];
      firstRow = false;
    });
    uint8_t* out = destination + static_cast<int64_t>(i) * pitch;
    for (int32_t k = 0; k < sums; ++k) out[k] = area.Average(outputSums[k]);
  }
}

// Recomputes the steps and the horizontal sums for each output sample, so it needs no tables,
// scratch rows or lock. It writes only the even bytes; AreaScaleChroma fills the odd ones.
void AreaScaleLuma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight) {
  const AreaDivider area(AxisTotal(inputHeight, outputHeight) * AxisTotal(inputWidth, outputWidth));
  const uint32_t W = static_cast<uint32_t>(inputWidth), H = static_cast<uint32_t>(inputHeight);
  const uint32_t w = static_cast<uint32_t>(outputWidth), h = static_cast<uint32_t>(outputHeight);
  for (uint32_t i = 0; i < h; ++i) {
    const AreaStep rows = UnpackAreaStep(MakeAreaStep(i, H, h));
    uint8_t* out = destination + static_cast<int64_t>(i) * pitch;
    for (uint32_t x = 0; x < w; ++x) {
      const AreaStep columns = UnpackAreaStep(MakeAreaStep(x, W, w));
      uint32_t sum = 0;
      ForEachRow(rows, h, [&](int64_t row, uint32_t weight) {
        sum += weight * StepSum(source + row * sourceRowBytes, 2, columns, w);
      });
      out[2 * x] = area.Average(sum);
    }
  }
}

// Halving the divisor instead of doubling the sums gives the table form's bytes: (s + A / 2) / A
// equals (2s + A) / 2A in whole numbers, for odd A too.
void AreaScaleChroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight) {
  // The chroma geometry: W / 2 -> w / 2 samples of each of U and V, with its own divisor.
  const uint32_t W = static_cast<uint32_t>(inputWidth / 2), H = static_cast<uint32_t>(inputHeight);
  const uint32_t w = static_cast<uint32_t>(outputWidth / 2), h = static_cast<uint32_t>(outputHeight);
  const AreaDivider area(AxisTotal(inputHeight, outputHeight) * AxisTotal(inputWidth / 2, outputWidth / 2));
  for (uint32_t i = 0; i < h; ++i) {
    const AreaStep rows = UnpackAreaStep(MakeAreaStep(i, H, h));
    uint8_t* out = destination + static_cast<int64_t>(i) * pitch;
    for (uint32_t m = 0; m < w; ++m) {
      const AreaStep columns = UnpackAreaStep(MakeAreaStep(m, W, w));
      uint32_t u = 0, v = 0;
      ForEachRow(rows, h, [&](int64_t row, uint32_t weight) {
        const uint8_t* sourceRow = source + row * sourceRowBytes;
        u += weight * StepSum(sourceRow + 1, 4, columns, w);
        v += weight * StepSum(sourceRow + 3, 4, columns, w);
      });
      out[4 * m + 1] = area.Average(u);
      out[4 * m + 3] = area.Average(v);
    }
  }
}

}  // namespace imaging
