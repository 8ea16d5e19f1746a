// A video channel's format record: the input geometry the device side keeps current and what the channel's running
// pin published; capture buffers carry the same record as their state.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"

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

constexpr ULONG kFormatCodeYuy2 = 2;  // ChannelFormat::FormatCode of a YUY2 frame

// Each video channel keeps three equal records; readers take the first.
constexpr ULONG kFormatRecordsPerChannel = 3;

// The input geometry of a channel's records as Add leaves them, until its input is first read.
constexpr ULONG kInitialInputWidth = 1920;
constexpr ULONG kInitialInputHeight = 1080;

// A channel's records as Add leaves them: a 1920 x 1080 input at 60 frames a second, shown at its own size.
inline void ResetChannelFormats(ChannelFormat (&records)[kFormatRecordsPerChannel], ULONG formatCode) {
  for (ChannelFormat& format : records) {
    format.FormatCode = formatCode;
    format.InputWidth = kInitialInputWidth;
    format.InputHeight = kInitialInputHeight;
    format.InputRate = 60;
    format.OutputWidth = kInitialInputWidth;
    format.OutputHeight = kInitialInputHeight;
  }
}

// At every start, which cuts the channel's frames afresh, the stored input goes back to what Add left: the first
// poll then takes the board's input again and cuts its frames for it, an input unchanged across a stop and start
// included (kept, it would never differ, and its frames would stay cut at the start's split). Until that poll the
// channel shows no signal, as after Add, and it does before its geometry goes back: the flag the last run left would
// otherwise publish the start geometry as the input's size.
inline void ForgetStoredInput(volatile LONG& noSignal, ChannelFormat (&records)[kFormatRecordsPerChannel]) {
  StoreShared(noSignal, 1);
  for (ChannelFormat& format : records) {
    StoreShared(format.Full, 0);
    StoreShared(format.InputWidth, kInitialInputWidth);
    StoreShared(format.InputHeight, kInitialInputHeight);
    StoreShared(format.Interlaced, 0);
  }
}

}  // namespace forms
