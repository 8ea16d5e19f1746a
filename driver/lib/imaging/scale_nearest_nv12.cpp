// VideoScaleYUY2ToNv12Nearest: whole source macropixels picked by 16.16 steps, their luma pairs into the luma plane and
// their chroma pairs into the chroma plane.
#include "driver/lib/imaging/scale_nearest_nv12.h"

#include <string.h>

#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

namespace {

// Macropixels gathered per run of the fast row: 256 bytes on the stack.
constexpr int32_t kRunMacropixels = 64;

int64_t PickOf(uint32_t x, int32_t lastMacropixel) {
  const uint32_t from = x >> 16;
  return from > static_cast<uint32_t>(lastMacropixel) ? lastMacropixel : static_cast<int64_t>(from);
}

}  // namespace

void Yuy2ToNv12NearestRow_C(const uint8_t* sourceRow, uint8_t* luma, uint8_t* chroma, int32_t macropixels, uint32_t dx,
                            int32_t lastMacropixel) {
  uint32_t x = 0;
  for (int32_t j = 0; j < macropixels; ++j, x += dx) {
    const uint8_t* macropixel = sourceRow + 4 * PickOf(x, lastMacropixel);
    if (luma != nullptr) {
      luma[2 * j] = macropixel[0];
      luma[2 * j + 1] = macropixel[2];
    }
    if (chroma != nullptr) {
      chroma[2 * j] = macropixel[1];
      chroma[2 * j + 1] = macropixel[3];
    }
  }
}

void Yuy2ToNv12NearestRow_SSE2(const uint8_t* sourceRow, uint8_t* luma, uint8_t* chroma, int32_t macropixels,
                               uint32_t dx, int32_t /*lastMacropixel: never reached, see below*/) {
  // A unit step picks every source macropixel in turn (dx is 1.0 only when the output is no wider than the source).
  if (dx == 0x10000) {
    if (luma != nullptr) Yuy2LumaRow_SSE2(sourceRow, luma, 2 * macropixels);
    if (chroma != nullptr) Yuy2ChromaRow_SSE2(sourceRow, chroma, 2 * macropixels);
    return;
  }
  // The clamp never applies: with M below 65536, M x 65536 fits 32 bits, so j x dx <= (N - 1) x M x 65536 / N stays
  // below M x 65536 and (j x dx) >> 16 below M; with a larger M no 32-bit value shifted by 16 reaches it. The gather
  // therefore takes (x >> 16) as it is.
  uint8_t gathered[4 * kRunMacropixels];
  uint32_t x = 0;
  for (int32_t done = 0; done < macropixels; done += kRunMacropixels) {
    const int32_t run = macropixels - done < kRunMacropixels ? macropixels - done : kRunMacropixels;
    for (int32_t j = 0; j < run; ++j, x += dx) {
      memcpy(gathered + 4 * j, sourceRow + 4 * static_cast<size_t>(x >> 16), 4);
    }
    if (luma != nullptr) Yuy2LumaRow_SSE2(gathered, luma + 2 * done, 2 * run);
    if (chroma != nullptr) Yuy2ChromaRow_SSE2(gathered, chroma + 2 * done, 2 * run);
  }
}

bool VideoScaleYUY2ToNv12Nearest(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
                                 int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  if (source == nullptr || destination == nullptr) return false;
  if (inputWidth < 2 || inputHeight < 1 || outputWidth < 2 || outputHeight < 1) return false;
  if (inputWidth % 2 != 0 || outputWidth % 2 != 0 || outputHeight % 2 != 0) return false;
  const int64_t planePitch = pitch > 0 ? pitch : outputWidth;
  if (planePitch < outputWidth) return false;

  const int32_t sourceMacropixels = inputWidth / 2;
  const int32_t outputMacropixels = outputWidth / 2;
  const uint32_t dy = static_cast<uint32_t>(inputHeight) * 65536u / static_cast<uint32_t>(outputHeight);
  const uint32_t dx = static_cast<uint32_t>(sourceMacropixels) * 65536u / static_cast<uint32_t>(outputMacropixels);
  const int64_t sourcePitch = 2 * static_cast<int64_t>(inputWidth);
  const size_t rowBytes = static_cast<size_t>(outputWidth);
  const auto row = ImagingReferenceRowsForced() ? Yuy2ToNv12NearestRow_C : Yuy2ToNv12NearestRow_SSE2;
  uint8_t* const chromaPlane = destination + outputHeight * planePitch;

  // Chroma row k takes source row (2k x dy) >> 16, the source row of luma row 2k (the same product modulo 2^32): the
  // even luma rows write it from the same picks. A row whose source row repeats the previous one of its plane is a
  // copy of that row.
  int64_t previousLumaSource = -1, previousChromaSource = -1;
  uint32_t y = 0;
  for (int32_t i = 0; i < outputHeight; ++i, y += dy) {
    const uint32_t from = y >> 16;
    const int64_t sourceRow = from >= static_cast<uint32_t>(inputHeight) ? inputHeight - 1 : static_cast<int64_t>(from);
    uint8_t* luma = destination + i * planePitch;
    uint8_t* chroma = i % 2 == 0 ? chromaPlane + (i / 2) * planePitch : nullptr;
    if (sourceRow == previousLumaSource) {
      memcpy(luma, luma - planePitch, rowBytes);
      luma = nullptr;
    }
    previousLumaSource = sourceRow;
    if (chroma != nullptr) {
      if (sourceRow == previousChromaSource) {
        memcpy(chroma, chroma - planePitch, rowBytes);
        chroma = nullptr;
      }
      previousChromaSource = sourceRow;
    }
    if (luma != nullptr || chroma != nullptr) {
      row(source + sourceRow * sourcePitch, luma, chroma, outputMacropixels, dx, sourceMacropixels - 1);
    }
  }
  return true;
}

}  // namespace imaging
