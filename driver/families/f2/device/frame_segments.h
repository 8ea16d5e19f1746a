// How board family 2 cuts one frame of its video channel into the four segments the board writes, segment k into
// DMA block k from offset 0: the segment records the board is programmed from and the delivery copies by.
#pragma once

#include "driver/common/kernel.h"

namespace family2 {

constexpr ULONG kFrameSegmentCount = 4;
// Segments 0 to 2 are whole units of this many bytes; segment 3's programmed length too.
constexpr ULONG kSegmentUnit = 2048;

// What the layout must fit: the DMA blocks, the embedded-audio area at the end of block 0 that segment 0 must stop
// short of, and a capture buffer of a client slot, which takes the four programmed lengths end to end.
constexpr ULONG kDmaBlockSize = 0x500000;
constexpr ULONG kAudioAreaSize = 40960;
constexpr ULONG kCaptureBufferSize = 0x1400000;

struct SegmentRecord {
  ULONG Width;   // pixels
  ULONG Height;  // lines; lines per field for an interlaced input
  ULONG Length;  // bytes the board writes (programmed in units of 16) and the delivery copies
};

struct FrameSegmentRecords {
  SegmentRecord Segment[kFrameSegmentCount];
};

// The segment lengths of a width x height YUY2 frame: c = floor(2wh / 8192) units for each of segments 0 to 2, the
// rest r for segment 3, programmed as floor(r / 2048) + 1 units (a whole unit more when r is a multiple of 2048).
// False, with `lengths` untouched, when the blocks or a capture buffer cannot hold the frame.
bool SegmentLengthsOf(ULONG width, ULONG height, ULONG (&lengths)[kFrameSegmentCount]);

// Lays a width x height frame of `channel` out in `records`: 1 when it fits; -1 for any channel but 0 or a frame the
// layout cannot hold, and then the records keep the previous geometry.
LONG FrameSegments(FrameSegmentRecords& records, ULONG channel, ULONG width, ULONG height);

}  // namespace family2
