// The anti-aliased message text: one line of grey text centred in a frame, drawn through a canvas.
#pragma once

#include "driver/lib/osd/frame_canvas.h"
#include "driver/lib/osd/osd_format.h"

namespace osd {

// Draws `text` (up to 255 characters; bytes outside 0x20..0x7E show as '?') centred in a box of level 0 (255 when
// `inverted`) whose height is a ninth of the frame's, between 16 and 180 lines, reduced so that the text takes at
// most nine tenths of the width. `canvas` must lie over `buffer` with the frame's width and height and the pixel
// size of `format`; otherwise, or for an odd width in YUY2 or NV12 or an odd height in NV12, nothing is drawn.
void DrawOsdText(CFrameCanvas* canvas, PUCHAR buffer, ULONG width, ULONG height, OsdFormat format, const char* text,
                 bool inverted);

// One pixel of grey `level`: B = G = R in RGB, limited-range luma with neutral chroma in YUY2 and NV12. Rows are
// addressed through the canvas, so bottom-up RGB frames keep line 0 last. Same conditions as DrawOsdText.
void PutOsdGrayPixel(CFrameCanvas* canvas, PUCHAR buffer, ULONG width, ULONG height, OsdFormat format, ULONG x,
                     ULONG y, UCHAR level);

}  // namespace osd
