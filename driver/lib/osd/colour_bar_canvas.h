// Canvases whose Clear paints eight vertical colour bars in place of black: the background of message frames on
// boards that show bars behind their messages.
#pragma once

#include "driver/lib/osd/frame_canvas.h"

namespace osd {

// Paints the bars over the whole canvas, left to right white, yellow, cyan, green, magenta, red, blue, black:
// pixel x takes bar x x 8 / width, so for a width that is not a multiple of 8 the bars differ by a pixel. Row 0 is
// drawn through the canvas's pixel writer and every other row is a copy of it.
void DrawColourBars(CFrameCanvas& canvas);
// The same bytes as plotting every pixel of every row: row 0 is plotted, which sets luma row 0 and chroma row 0,
// and each plane's other rows are copies of its row 0.
void DrawColourBars(CFrameCanvasNV12& canvas);

// One of the four canvases with the bars as its background. Only Clear changes; the virtual table keeps the order
// of CFrameCanvas.
template <class Canvas>
class ColourBarCanvas final : public Canvas {
 public:
  using Canvas::Canvas;
  void Clear() override { DrawColourBars(static_cast<Canvas&>(*this)); }
};

}  // namespace osd
