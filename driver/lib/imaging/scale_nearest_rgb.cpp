// VideoScaleYUY2ToRgbNearest: whole source macropixels picked by 16.16 steps, gathered a run at a time into a small
// YUY2 row and converted with the colour rows.
#include "driver/lib/imaging/scale_nearest_rgb.h"

#include <string.h>

#include "driver/lib/imaging/colour_rows.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

namespace {

using ConvertRowFn = void (*)(const uint8_t*, uint8_t*, int32_t, uint8_t);

// The fourth byte of the RGB32 pixels this scaler writes.
constexpr uint8_t kOpaque = 0xFF;

// Macropixels gathered per run: 256 bytes on the stack, a whole number of the SSE2 rows' eight-macropixel steps.
constexpr int32_t kRunMacropixels = 64;

// The reference and SSE2 rows share this picking loop and differ only in `convert`, so their picks
// are identical by construction. `sourceRow` must hold lastMacropixel + 1 whole macropixels.
void NearestRow(ConvertRowFn convert, const uint8_t* sourceRow, uint8_t* rgb, int32_t macropixels, uint64_t dx,
                int32_t lastMacropixel, int32_t bytesPerPixel) {
  // A unit step picks every source macropixel in turn: the row converts as it is.
  if (dx == 0x10000) {
    // `lastMacropixel` is not consulted here: the plane function's rounded-down step is 1.0 only
    // when the source has at least as many macropixels as the output, so converting `macropixels`
    // of them stays inside the row.
    convert(sourceRow, rgb, macropixels, kOpaque);
    return;
  }
  uint8_t gathered[4 * kRunMacropixels];
  // `x` carries on from one run to the next; restarting it per run would repeat the left edge of
  // the picture every 64 macropixels.
  uint64_t x = 0;
  for (int32_t done = 0; done < macropixels; done += kRunMacropixels) {
    // The last run may be short: 100 macropixels go as 64 and then 36.
    const int32_t run = macropixels - done < kRunMacropixels ? macropixels - done : kRunMacropixels;
    for (int32_t j = 0; j < run; ++j, x += dx) {
      const uint64_t from = x >> 16;
      const int64_t pick = from > static_cast<uint64_t>(lastMacropixel) ? lastMacropixel : static_cast<int64_t>(from);
      // With 3 source and 5 output macropixels dx is 39321, so x >> 16 gives picks 0, 0, 1, 1, 2.
      memcpy(gathered + 4 * j, sourceRow + 4 * pick, 4);
    }
    // A macropixel is two pixels, so the second run starts 384 bytes into an RGB24 row and 512
    // bytes into an RGB32 one.
    convert(gathered, rgb + static_cast<int64_t>(2) * bytesPerPixel * done, run, kOpaque);
  }
}

}  // namespace

void Yuy2ToRgbNearestRow_C(const uint8_t* sourceRow, uint8_t* rgb, int32_t macropixels, uint64_t dx,
                           int32_t lastMacropixel, int32_t bytesPerPixel) {
  // Any value but 3 selects the RGB32 row while the run offset still uses the value itself, so
  // callers must pass 3 or 4.
  NearestRow(bytesPerPixel == 3 ? Yuy2ToRgb24Row_C : Yuy2ToRgb32Row_C, sourceRow, rgb, macropixels, dx,
             lastMacropixel, bytesPerPixel);
}

void Yuy2ToRgbNearestRow_SSE2(const uint8_t* sourceRow, uint8_t* rgb, int32_t macropixels, uint64_t dx,
                              int32_t lastMacropixel, int32_t bytesPerPixel) {
  NearestRow(bytesPerPixel == 3 ? Yuy2ToRgb24Row_SSE2 : Yuy2ToRgb32Row_SSE2, sourceRow, rgb, macropixels, dx,
             lastMacropixel, bytesPerPixel);
}

bool VideoScaleYUY2ToRgbNearest(int32_t bitCount, bool bottomUp, const uint8_t* source, uint8_t* destination,
                                int32_t inputWidth, int32_t inputHeight, int32_t outputWidth, int32_t outputHeight,
                                int32_t pitch) {
  if (source == nullptr || destination == nullptr || (bitCount != 24 && bitCount != 32)) return false;
  // The width cap keeps a four-byte-per-pixel row within a signed 32-bit count: 0x1FFFFFFF x 4 is
  // 0x7FFFFFFC.
  if (inputWidth < 2 || inputHeight < 1 || outputWidth < 2 || outputHeight < 1 || outputWidth > 0x1FFFFFFF) return false;
  if (inputWidth % 2 != 0 || outputWidth % 2 != 0) return false;
  const int32_t bytesPerPixel = bitCount / 8;
  const int64_t rowBytes = static_cast<int64_t>(outputWidth) * bytesPerPixel;
  // Rounds up to a multiple of 4: a 24-bit row 6 pixels wide has 18 bytes and needs 20, so a pitch
  // of 18 is refused below.
  const int64_t needed = (rowBytes + 3) & ~int64_t{3};
  const int64_t outPitch = pitch > 0 ? pitch : needed;
  if (outPitch < needed) return false;

  const int32_t sourceMacropixels = inputWidth / 2;
  const int32_t outputMacropixels = outputWidth / 2;
  // Widened before the shift, so tall inputs lose no bits; 1080 rows to 720 give 98304, a step of
  // 1.5 that takes source rows 0, 1, 3, 4.
  const uint64_t dy = (static_cast<uint64_t>(inputHeight) << 16) / static_cast<uint64_t>(outputHeight);
  const uint64_t dx = (static_cast<uint64_t>(sourceMacropixels) << 16) / static_cast<uint64_t>(outputMacropixels);
  const int64_t sourcePitch = 2 * static_cast<int64_t>(inputWidth);
  const auto row = ImagingReferenceRowsForced() ? Yuy2ToRgbNearestRow_C : Yuy2ToRgbNearestRow_SSE2;
  const size_t padding = static_cast<size_t>(outPitch - rowBytes);
  uint64_t y = 0;
  int64_t previousSourceRow = -1;
  // The previous output row is remembered by pointer because it lies above or below the current
  // one in memory depending on `bottomUp`.
  const uint8_t* previousOut = nullptr;
  for (int64_t i = 0; i < outputHeight; ++i, y += dy) {
    const uint64_t from = y >> 16;
    const int64_t sourceRow = from >= static_cast<uint64_t>(inputHeight) ? inputHeight - 1 : static_cast<int64_t>(from);
    // `destination` is the lowest address in both orders; bottom-up starts at the last row and
    // walks back.
    uint8_t* out = destination + (bottomUp ? outputHeight - 1 - i : i) * outPitch;
    if (sourceRow == previousSourceRow) {
      // Copies the whole pitch, so the zeroed tail comes along. The first row cannot get here,
      // since no source row equals the initial -1, and `previousOut` is set by then.
      memcpy(out, previousOut, static_cast<size_t>(outPitch));  // the same source row gives the same bytes
    } else {
      row(source + sourceRow * sourcePitch, out, outputMacropixels, dx, sourceMacropixels - 1, bytesPerPixel);
      memset(out + rowBytes, 0, padding);
    }
    previousSourceRow = sourceRow;
    previousOut = out;
  }
  return true;
}

}  // namespace imaging
