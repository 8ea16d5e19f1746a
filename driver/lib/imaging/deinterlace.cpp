// SetDeInterlace: the YUY2 transport, copied row by row with field lines doubled.
#include <stdint.h>
#include <string.h>

#include "driver/common/kernel.h"
#include "driver/lib/imaging/transport_decode.h"

namespace imaging {

namespace {

// One 720 x 400 mode delivers a last line the board never fills; it is painted black.
constexpr int32_t kTailFillWidth = 720;
constexpr int32_t kTailFillHeight = 400;
constexpr int32_t kTailFillRowBytes = 2 * kTailFillWidth;

uint8_t* Row(uint8_t* frame, int64_t row, int32_t pitch) { return frame + row * pitch; }

}  // namespace

void SetDeInterlace(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                    int32_t pitch) {
  if (source == nullptr || destination == nullptr) {
    DbgPrint("vyxpellor: SetDeInterlace invalid pointer, pSrc=%p, pOut=%p\n", source, destination);
    return;
  }
  if (width <= 0 || height <= 0) {
    DbgPrint("vyxpellor: SetDeInterlace invalid size, nw=%d, nh=%d\n", width, height);
    return;
  }
  // 2 x width in 32-bit arithmetic: a width too large for it wraps to a pitch of 0 or less and is refused here.
  const int32_t srcPitch = static_cast<int32_t>(2u * static_cast<uint32_t>(width));
  const int32_t dstPitch = pitch > 0 ? pitch : srcPitch;
  if (srcPitch <= 0 || dstPitch <= 0) {
    DbgPrint("vyxpellor: SetDeInterlace invalid pitch, srcPitch=%d, dstPitch=%d\n", srcPitch, dstPitch);
    return;
  }
  const size_t copyBytes = static_cast<size_t>(dstPitch < srcPitch ? dstPitch : srcPitch);
  if (dstPitch < srcPitch) {
    DbgPrint("vyxpellor: SetDeInterlace pitch shrink, nw=%d nh=%d srcPitch=%d dstPitch=%d interlace=%d\n", width,
             height, srcPitch, dstPitch, interlaced ? 1 : 0);
  }

  if (!interlaced) {
    for (int32_t i = 0; i < height; ++i) {
      memcpy(Row(destination, i, dstPitch), source + static_cast<int64_t>(i) * srcPitch, copyBytes);
    }
    if (width == kTailFillWidth && height == kTailFillHeight) {
      if (dstPitch < kTailFillRowBytes) {
        DbgPrint("vyxpellor: SetDeInterlace skip 720x400 tail fill, dstPitch=%d need=%d\n", dstPitch,
                 kTailFillRowBytes);
      } else {
        uint8_t* last = Row(destination, kTailFillHeight - 1, dstPitch);
        for (int32_t x = 0; x < kTailFillWidth; ++x) {
          last[2 * x] = 0x10;      // Y 16
          last[2 * x + 1] = 0x80;  // chroma 128
        }
      }
    }
    return;
  }

  // A field: each of its h / 2 lines fills two rows. Every field height takes this path; an odd h leaves the
  // last row to the repeat below, so no more than h rows are ever written.
  for (int32_t i = 0; i < height / 2; ++i) {
    const uint8_t* line = source + static_cast<int64_t>(i) * srcPitch;
    memcpy(Row(destination, 2 * i, dstPitch), line, copyBytes);
    memcpy(Row(destination, 2 * i + 1, dstPitch), line, copyBytes);
  }
  // The last field line repeats the one before it.
  if (height >= 3) {
    memcpy(Row(destination, height - 1, dstPitch), Row(destination, height - 3, dstPitch), copyBytes);
  }
  if (height >= 4) {
    memcpy(Row(destination, height - 2, dstPitch), Row(destination, height - 4, dstPitch), copyBytes);
  }
}

}  // namespace imaging
