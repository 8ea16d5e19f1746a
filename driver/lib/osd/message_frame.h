// Message frames: what a video pin delivers in place of a picture, and the text that says why.
#pragma once

#include "driver/lib/osd/frame_canvas.h"
#include "driver/lib/osd/osd_format.h"

namespace osd {

// Why the pin shows a message, in the order it checks.
enum class MessageReason {
  NoSignal,       // the channel has no input signal
  HdcpProtected,  // the input is HDCP-protected
  NoPicture,      // a signal is present but no frame could be produced for the output format
};

// What the texts name.
struct MessageFacts {
  ULONG linkSpeed;    // the board's PCIe link, GT/s (2 or 5)
  ULONG linkWidth;    // lanes (1, 2, 4 or 8)
  ULONG inputWidth;   // as the channel recorded it
  ULONG inputHeight;  // lines per field for an interlaced input
  LONG outputWidth;   // of the pin's format
  LONG outputHeight;  // of the pin's format, signed as negotiated
};

constexpr SIZE_T kMessageTextBytes = 256;
// No-signal frames that name the PCIe link before the text becomes plain "No Video".
constexpr LONG kLinkStatusFrames = 400;

// The text for `reason`, cut to fit. `linkStatusFrames` counts the no-signal frames that named the link since the
// pin last paused; it goes up by one each time the link is named.
void FormatMessageText(MessageReason reason, const MessageFacts& facts, LONG* linkStatusFrames,
                       char (&text)[kMessageTextBytes]);

// How a family's message frames set their text: anti-aliased and centred, or in the 8x8 block font at a fixed place.
enum class MessageStyle { Centred, BlockFont };

// The whole message frame in the pin's work buffer: black, with `text` centred (DrawOsdText's conditions apply).
void DrawMessageFrame(CFrameCanvas* canvas, PUCHAR frame, ULONG width, ULONG height, OsdFormat format,
                      const char* text);

// The whole message frame through `canvas` (`width` x `height` pixels): black, with `text` in white 8x8 glyphs on
// black, four times their size from 1280 pixels wide and twice below, starting 300 (or 200) pixels left of the middle
// and 50 lines above it.
void DrawBlockFontMessageFrame(CFrameCanvas* canvas, LONG width, ULONG height, const char* text);

}  // namespace osd
