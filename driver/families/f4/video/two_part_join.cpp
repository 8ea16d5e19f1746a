// Joining the two parts of a family-4 ring entry.
#include "driver/families/f4/video/two_part_join.h"

#include "driver/forms/device/frame_split.h"
#include "driver/lib/imaging/part_join.h"

namespace family4 {

LONG MemCopyFrame(ULONG transport, PUCHAR destination, LONG width, LONG height, bool interlaced,
                  const EntryParts& parts, LONG pitch) {
  if (destination == nullptr || parts.first == nullptr || parts.second == nullptr || width <= 0 || height <= 0)
    return -1;
  if (interlaced && height % 2 != 0) return -1;
  // The delivery cut the frame (a field when interlaced) by the split rule; its parts are exactly that split.
  const LONG lines = interlaced ? height / 2 : height;
  const forms::FrameSplit expected = forms::SplitFrame(transport, 0, width, lines);
  if (parts.firstLength != expected.FirstLength) {
    if (transport == 2 && interlaced)
      DbgPrint("[QJ] nCopySize[0] = %d ?= %d W=%d H=%d \n", parts.firstLength, expected.FirstLength, width, lines);
    return -1;
  }
  if (parts.secondLength != expected.SecondLength) return -1;

  bool joined;
  if (transport != 0) {
    // A packed frame is not made of rows the destination could take: one run of its bytes.
    const LONG frameBytes = static_cast<LONG>(expected.FirstLength + expected.SecondLength);
    joined = imaging::JoinFrameParts(parts.first, parts.firstLength, parts.second, parts.secondLength, destination,
                                     frameBytes, 1, 0);
  } else if (interlaced) {
    joined = imaging::JoinFieldPartsLineDoubled(parts.first, parts.firstLength, parts.second, parts.secondLength,
                                                destination, 2 * width, lines, pitch);
  } else {
    joined = imaging::JoinFrameParts(parts.first, parts.firstLength, parts.second, parts.secondLength, destination,
                                     2 * width, height, pitch);
  }
  return joined ? 0 : -1;
}

}  // namespace family4
