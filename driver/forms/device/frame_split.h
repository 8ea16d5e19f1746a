// How a video channel's frame is cut into the two DMA parts the board writes, and the bytes of a frame and of a line
// in each transport.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// The word the driver leaves in a part it has consumed: a part that still holds it has not been written again.
constexpr ULONG kFrameSentinel = 0x55AAAA55;

// The sentinel at `at`, a place inside a DMA part that need not be aligned.
inline bool HoldsSentinel(const UCHAR* at) {
  ULONG word;
  RtlCopyMemory(&word, at, sizeof word);
  return word == kFrameSentinel;
}
inline void WriteSentinel(UCHAR* at) {
  const ULONG sentinel = kFrameSentinel;
  RtlCopyMemory(at, &sentinel, sizeof sentinel);
}

struct FrameSplit {
  ULONG Channel;
  ULONG Width;
  ULONG FirstLength;   // bytes: half the frame rounded down to a multiple of 2048
  ULONG SecondLength;  // bytes: the rest
};

// Frame bytes of a w x h frame in `transport`: 0 is YUY2, 1 packs 12 bits a pixel, the others 10.
inline ULONG TransportFrameBytes(ULONG transport, ULONG width, ULONG height) {
  const LONGLONG pixels = static_cast<LONGLONG>(width) * height;
  if (transport == 0) return static_cast<ULONG>(2 * pixels);
  if (transport == 1) return static_cast<ULONG>(12 * pixels / 8);
  return static_cast<ULONG>(5 * pixels / 4);
}

// Line bytes only place the delivery sentinel.
inline ULONG TransportLineBytes(ULONG transport, ULONG width) { return transport == 1 ? 12 * width / 8 : 2 * width; }

// The first part is half the frame rounded down to 2048 bytes; the second the rest.
inline FrameSplit SplitFrame(ULONG transport, ULONG ch, ULONG width, ULONG height) {
  const LONGLONG pixels = static_cast<LONGLONG>(width) * height;
  LONGLONG first;
  if (transport == 0) first = pixels / 2048 * 2048;
  else if (transport == 1) first = 12 * pixels / 32768 * 2048;
  else first = 5 * pixels / 16384 * 2048;
  return FrameSplit{ch, width, static_cast<ULONG>(first),
                    TransportFrameBytes(transport, width, height) - static_cast<ULONG>(first)};
}

// A geometry whose DMA parts can each hold the delivery sentinel a line into the part: a width or height of 0, or
// a frame too small for its transport's line, would leave nothing to deliver.
inline bool IsDeliverableGeometry(ULONG transport, ULONG width, ULONG height) {
  const ULONG lineBytes = TransportLineBytes(transport, width);
  const FrameSplit split = SplitFrame(transport, 0, width, height);
  return lineBytes != 0 && split.FirstLength >= 2 * lineBytes && split.SecondLength >= 2 * lineBytes;
}

}  // namespace forms
