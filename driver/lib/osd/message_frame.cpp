// The message texts and the drawing of a whole message frame.
#include "driver/lib/osd/message_frame.h"

#include <ntstrsafe.h>

#include "driver/lib/osd/osd_text.h"

namespace osd {

// Builds the message text in one step and paints it in another: FormatMessageText fills the
// caller's buffer, and either draw function clears the canvas before putting a text on it. The one
// thing carried from frame to frame is the caller's link counter.
void FormatMessageText(MessageReason reason, const MessageFacts& facts, LONG* linkStatusFrames,
                       char (&text)[kMessageTextBytes]) {
  RtlZeroMemory(text, sizeof text);
  switch (reason) {
    case MessageReason::NoSignal:
      // Counts 0 to 399 name the link. At 400 the counter stops rising, so it cannot overflow.
      if (*linkStatusFrames < kLinkStatusFrames) {
        RtlStringCbPrintfA(text, sizeof text, "No Video:PCIE(%dG-X%d)", static_cast<LONG>(facts.linkSpeed),
                           static_cast<LONG>(facts.linkWidth));
        ++*linkStatusFrames;
      } else {
        RtlStringCbPrintfA(text, sizeof text, "No Video");
      }
      break;
    case MessageReason::HdcpProtected:
      RtlStringCbPrintfA(text, sizeof text, "HDCP Protection");
      break;
    case MessageReason::NoPicture:
      RtlStringCbPrintfA(text, sizeof text, "IN[%dX%d]->[%dX%d]", static_cast<LONG>(facts.inputWidth),
                         static_cast<LONG>(facts.inputHeight), facts.outputWidth, facts.outputHeight);
      break;
  }
}

void DrawMessageFrame(CFrameCanvas* canvas, PUCHAR frame, ULONG width, ULONG height, OsdFormat format,
                      const char* text) {
  if (canvas == nullptr) return;
  canvas->Clear();
  DrawOsdText(canvas, frame, width, height, format, text, false);
}

void DrawBlockFontMessageFrame(CFrameCanvas* canvas, LONG width, ULONG height, const char* text) {
  if (canvas == nullptr) return;
  constexpr ULONG kBlack = 0, kWhite = 1;  // canvas colours
  const bool wide = width >= 1280;
  canvas->Clear();
  canvas->DrawText(width / 2 - (wide ? 300 : 200), static_cast<LONG>(height / 2) - 50, wide ? 4 : 2, text, kBlack,
                   kWhite);
}

}  // namespace osd
