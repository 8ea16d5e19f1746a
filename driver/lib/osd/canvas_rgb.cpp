// The RGB24 and RGB32 canvases: B, G, R per pixel (RGB32 adds a zero byte), rows bottom-up or top-down.
#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/frame_canvas.h"

template <ULONG kPixelBytes>
void CFrameCanvasRGB<kPixelBytes>::PutPixel(ULONG colour) {
  // The qualified name calls this class's own writer directly, without a virtual call for each
  // pixel.
  CFrameCanvasRGB::PutPixelAt(m_pCursor, colour);
}

template <ULONG kPixelBytes>
void CFrameCanvasRGB<kPixelBytes>::PutPixelAt(PUCHAR& cursor, ULONG colour) {
  if (cursor == nullptr) return;
  if (osd::IsOpaque(colour)) {
    const UCHAR* bgr = osd::kRgbPalette[colour];
    cursor[0] = bgr[0];
    cursor[1] = bgr[1];
    cursor[2] = bgr[2];
    if constexpr (kPixelBytes == 4) cursor[3] = 0;
  }
  // The cursor advances for a transparent colour too, so skipped pixels keep their place in the
  // row.
  cursor += kPixelBytes;
}

template <ULONG kPixelBytes>
PUCHAR CFrameCanvasRGB<kPixelBytes>::MoveTo(ULONG x, ULONG y) {
  if (m_pBuffer == nullptr || x >= m_nWidth || y >= m_nHeight) {
    m_pCursor = nullptr;
  } else {
    // In a bottom-up canvas of 1080 lines, y 0 maps to buffer row 1079.
    const ULONG row = m_bBottomUp != 0 ? m_nHeight - 1 - y : y;
    m_pCursor = m_pBuffer + kPixelBytes * (static_cast<SIZE_T>(row) * m_nWidth + x);
  }
  return m_pCursor;
}

// The member bodies live in this source file, so both pixel sizes are instantiated here for other
// files to link against.
template class CFrameCanvasRGB<3>;
template class CFrameCanvasRGB<4>;
