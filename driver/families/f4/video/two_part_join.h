// Joining the two parts of a family-4 ring entry into one frame, after checking that the lengths the entry recorded
// are those of the geometry it was captured at.
#pragma once

#include "driver/common/kernel.h"

namespace family4 {

// A ring entry's two part buffers and the bytes each part copied into it.
struct EntryParts {
  const UCHAR* first;
  ULONG firstLength;
  const UCHAR* second;
  ULONG secondLength;
};

// Joins the entry's parts of a `width` x `height` frame (`height` the frame height: twice the field's lines when
// `interlaced`) in `transport` into `destination`: 0 when joined, -1 with nothing written when the parts are not
// exactly the two parts that frame is cut into (a frame cut at another geometry, say, from before an input change).
// Transport 0 writes `height` rows of 2 x width bytes at `pitch` (0 or less: tight), each field line twice; the
// packed transports write the frame's packed bytes, tight, for their decoder. The 10-bit transport logs a first
// part of another length.
LONG MemCopyFrame(ULONG transport, PUCHAR destination, LONG width, LONG height, bool interlaced,
                  const EntryParts& parts, LONG pitch);

}  // namespace family4
