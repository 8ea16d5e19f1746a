// Family 2's four-segment frame layout.
#include "driver/families/f2/device/frame_segments.h"

namespace family2 {

bool SegmentLengthsOf(ULONG width, ULONG height, ULONG (&lengths)[kFrameSegmentCount]) {
  // 64-bit: a 65535 x 65535 input (the size register's limit) overflows 32 bits long before the limits apply.
  const ULONGLONG pixels = static_cast<ULONGLONG>(width) * height;
  const ULONGLONG units = pixels * 2 / 8192;
  const ULONGLONG firstLength = units * kSegmentUnit;
  const ULONGLONG rest = 2 * pixels - 3 * firstLength;
  const ULONGLONG lastLength = (rest / kSegmentUnit + 1) * kSegmentUnit;
  // Segment 0 must end before block 0's audio area, which also keeps segments 1 and 2 within their blocks.
  if (firstLength > kDmaBlockSize - kAudioAreaSize || lastLength > kDmaBlockSize) return false;
  if (3 * firstLength + lastLength > kCaptureBufferSize) return false;
  for (ULONG k = 0; k + 1 < kFrameSegmentCount; ++k) lengths[k] = static_cast<ULONG>(firstLength);
  lengths[kFrameSegmentCount - 1] = static_cast<ULONG>(lastLength);
  return true;
}

LONG FrameSegments(FrameSegmentRecords& records, ULONG channel, ULONG width, ULONG height) {
  ULONG lengths[kFrameSegmentCount];
  if (channel != 0 || !SegmentLengthsOf(width, height, lengths)) return -1;
  for (ULONG k = 0; k < kFrameSegmentCount; ++k) records.Segment[k] = SegmentRecord{width, height, lengths[k]};
  return 1;
}

}  // namespace family2
