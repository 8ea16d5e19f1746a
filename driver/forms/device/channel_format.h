// A video channel's format record: the input geometry the device side keeps current and what the channel's running
// pin published; capture buffers carry the same record as their state.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// The same layout, with the first word as the full flag, describes each capture buffer (FrameBufferState).
struct ChannelFormat {
  ULONG Full;
  ULONG Reserved[3];
  ULONG FormatCode;
  ULONG InputWidth;
  ULONG InputHeight;  // lines per field for an interlaced input
  ULONG InputRate;    // the board's input-rate register as read
  ULONG OutputWidth;
  ULONG OutputHeight;
  ULONG OutputRate;   // frames per second
  ULONG Interlaced;
  ULONG Hdcp;
};
static_assert(sizeof(ChannelFormat) == 13 * sizeof(ULONG), "thirteen 32-bit fields");
using FrameBufferState = ChannelFormat;

// Each video channel keeps three equal records; readers take the first.
constexpr ULONG kFormatRecordsPerChannel = 3;

// A channel's records as Add leaves them, until its input is first read: a 1920 x 1080 input at 60 frames a second,
// shown at its own size.
inline void ResetChannelFormats(ChannelFormat (&records)[kFormatRecordsPerChannel], ULONG formatCode) {
  for (ChannelFormat& format : records) {
    format.FormatCode = formatCode;
    format.InputWidth = 1920;
    format.InputHeight = 1080;
    format.InputRate = 60;
    format.OutputWidth = 1920;
    format.OutputHeight = 1080;
  }
}

}  // namespace forms
