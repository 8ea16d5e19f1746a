// VideoScaleNearest: 16.16 fixed-point nearest-neighbour scaling of whole macropixels.
#include <string.h>

#include "driver/lib/imaging/scaler.h"

namespace imaging {

namespace {

// One output row: macropixel j copies source macropixel x >> 16, x growing by dx. An odd source width ends in a
// half macropixel, so the index stops at the last whole one.
void NearestRow(const uint8_t* sourceRow, uint8_t* out, int32_t macropixels, int32_t dx, int32_t lastMacropixel) {
  int32_t x = 0;
  for (int32_t j = 0; j < macropixels; ++j, x += dx) {
    int32_t from = x >> 16;
    if (from > lastMacropixel) from = lastMacropixel;
    memcpy(out + 4 * j, sourceRow + 4 * from, 4);
  }
}

}  // namespace

void VideoScaleNearest(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
                       int32_t outputWidth, int32_t outputHeight, int32_t pitch) {
  if (source == nullptr || destination == nullptr) return;
  // The steps divide by the output size, and a source narrower than one macropixel has none to copy.
  if (inputWidth < 2 || inputHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return;
  // The steps are signed 32-bit 16.16 values.
  if (inputWidth > INT32_MAX / 65536 || inputHeight > INT32_MAX / 65536) return;
  const int64_t rowBytes = 2 * static_cast<int64_t>(outputWidth);
  const int64_t outPitch = pitch > 0 ? pitch : rowBytes;
  if (outPitch < rowBytes) return;

  const int32_t dx = inputWidth * 65536 / outputWidth;
  const int32_t dy = inputHeight * 65536 / outputHeight;
  const int64_t sourcePitch = 2 * static_cast<int64_t>(inputWidth);
  const int32_t macropixels = outputWidth / 2;
  const size_t writtenBytes = 4 * static_cast<size_t>(macropixels);

  int32_t y = 0;
  int32_t previousSourceRow = -1;
  for (int32_t i = 0; i < outputHeight; ++i, y += dy) {
    const int32_t sourceRow = y >> 16;
    uint8_t* out = destination + i * outPitch;
    if (sourceRow == previousSourceRow) {
      memcpy(out, out - outPitch, writtenBytes);  // the same source row gives the same bytes
    } else {
      NearestRow(source + sourceRow * sourcePitch, out, macropixels, dx, inputWidth / 2 - 1);
    }
    previousSourceRow = sourceRow;
  }
}

}  // namespace imaging
