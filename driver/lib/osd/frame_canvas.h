// Drawing surfaces laid over a frame buffer in one of the four output formats, used to draw message frames.
#pragma once

#include "driver/common/pool_object.h"
#include "driver/common/pool_tag.h"
#include "driver/lib/osd/osd_format.h"

// A canvas draws into a buffer it does not own, packed with no bytes between rows: a row is width x 3 bytes
// (RGB24), width x 4 (RGB32), width x 2 (YUY2) or width (NV12 luma, followed by the interleaved chroma plane of
// width x height / 2 bytes). Whoever sets the buffer keeps it that large. Colours are indexes into the format's
// palette (canvas_palette.h); 10 and above leave the pixel unchanged. Nothing is drawn outside the canvas or while
// it has no buffer.
class CFrameCanvas : public PoolObject {
 public:
  // The virtual operations, in the order the board families' canvases share.
  // One pixel at the cursor; the cursor then moves one pixel on.
  virtual void PutPixel(ULONG colour);
  // One pixel at `cursor`, which then moves one pixel on.
  virtual void PutPixelAt(PUCHAR& cursor, ULONG colour);
  // Corners inclusive, clipped to the canvas.
  virtual void FillRect(ULONG left, ULONG top, ULONG right, ULONG bottom, ULONG colour);
  // Sets the cursor to pixel (x, y) and returns it (nullptr outside the canvas).
  virtual PUCHAR MoveTo(ULONG x, ULONG y);
  // Colour 0 everywhere.
  virtual void Clear();
  // One line of 8x8 text in a box with a one-pixel `background` frame, each font pixel `scale` x `scale` canvas
  // pixels (none when 0) and a background gap after each character; x or y of -1 centres the box on that axis,
  // and a start left of or above the canvas moves to its edge. The box is clipped at the right and bottom edges.
  virtual void DrawText(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground);
  virtual ~CFrameCanvas() = default;

  ULONG Width() const { return m_nWidth; }
  ULONG Height() const { return m_nHeight; }
  PUCHAR Buffer() const { return m_pBuffer; }
  void SetBuffer(PUCHAR buffer) {
    m_pBuffer = buffer;
    m_pCursor = nullptr;
  }

 protected:
  CFrameCanvas(ULONG width, ULONG height) : m_nWidth(width), m_nHeight(height) {}
  // DrawText's walk; `copyLines` lets a repeated line be a byte copy of the line above it in memory order.
  void DrawTextLines(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground,
                     bool copyLines);

  ULONG m_nWidth;   // pixels
  ULONG m_nHeight;  // lines
  PUCHAR m_pBuffer = nullptr;
  PUCHAR m_pCursor = nullptr;  // the next pixel's first byte
};

// RGB24 (kPixelBytes 3: B, G, R) and RGB32 (4: B, G, R, 0). Bottom-up canvases keep line 0 last in the buffer.
template <ULONG kPixelBytes>
class CFrameCanvasRGB : public CFrameCanvas {
 public:
  CFrameCanvasRGB(ULONG width, ULONG height, bool bottomUp)
      : CFrameCanvas(width, height), m_bBottomUp(bottomUp ? 1 : 0) {}
  void PutPixel(ULONG colour) override;
  void PutPixelAt(PUCHAR& cursor, ULONG colour) override;
  PUCHAR MoveTo(ULONG x, ULONG y) override;

 private:
  UCHAR m_bBottomUp;
};

class CFrameCanvasRGB24 : public CFrameCanvasRGB<3> {
 public:
  using CFrameCanvasRGB<3>::CFrameCanvasRGB;
};

class CFrameCanvasRGB32 : public CFrameCanvasRGB<4> {
 public:
  using CFrameCanvasRGB<4>::CFrameCanvasRGB;
};

// Pixel x of a row is bytes 2x (its luma) and 2x + 1 (U for an even x, V for an odd one).
class CFrameCanvasYUY2 : public CFrameCanvas {
 public:
  CFrameCanvasYUY2(ULONG width, ULONG height) : CFrameCanvas(width, height) {}
  void PutPixel(ULONG colour) override;
  void PutPixelAt(PUCHAR& cursor, ULONG colour) override;
  PUCHAR MoveTo(ULONG x, ULONG y) override;

 private:
  UCHAR m_bOddPixel = 0;  // parity of the pixel at the cursor: which chroma byte it carries
};

// A pixel writes its luma and recolours the chroma pair of its 2x2 block. Every pixel is plotted on its own with
// a bounds test: rows are never copied, since a row's chroma lives in the other plane.
class CFrameCanvasNV12 : public CFrameCanvas {
 public:
  CFrameCanvasNV12(ULONG width, ULONG height) : CFrameCanvas(width, height) {}
  void PutPixel(ULONG colour) override;
  void PutPixelAt(PUCHAR& cursor, ULONG colour) override;
  void FillRect(ULONG left, ULONG top, ULONG right, ULONG bottom, ULONG colour) override;
  PUCHAR MoveTo(ULONG x, ULONG y) override;
  void Clear() override;
  void DrawText(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground) override;

 private:
  void Plot(ULONG x, ULONG y, ULONG colour);
};

namespace osd {

// Pool tags of the canvas objects.
constexpr ULONG kRgbCanvasTag = PoolTag("IsyR");
constexpr ULONG kYuvCanvasTag = PoolTag("IsyY");

// What a canvas's Clear paints: black, or eight vertical colour bars (colour_bar_canvas.h).
enum class CanvasBackground : ULONG { Black, ColourBars };

// The canvas a video pin draws its message frames with, from the format's bitmap header: 32 or 24 bits with
// compression 0 (RGB32, RGB24; bottom-up unless `height` is negative), 'YUY2' at 16 bits, or 'NV12'; width x
// |height| pixels over `buffer`, from non-paged pool, clearing to `background`. `format` receives the message
// format it draws in. STATUS_INVALID_PARAMETER for any other format or an empty size,
// STATUS_INSUFFICIENT_RESOURCES without pool.
NTSTATUS CreateFrameCanvas(ULONG bitCount, ULONG compression, LONG width, LONG height, PUCHAR buffer,
                           CFrameCanvas** canvas, OsdFormat* format,
                           CanvasBackground background = CanvasBackground::Black);

}  // namespace osd
