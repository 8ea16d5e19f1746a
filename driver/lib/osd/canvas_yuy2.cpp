// The YUY2 canvas: each pixel writes its luma and the chroma byte its parity carries (U even, V odd).
#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/frame_canvas.h"

void CFrameCanvasYUY2::PutPixel(ULONG colour) { CFrameCanvasYUY2::PutPixelAt(m_pCursor, colour); }

void CFrameCanvasYUY2::PutPixelAt(PUCHAR& cursor, ULONG colour) {
  if (cursor == nullptr) return;
  if (osd::IsOpaque(colour)) {
    const UCHAR* uyv = osd::kYuvPalette[colour];
    cursor[0] = uyv[1];
    cursor[1] = m_bOddPixel != 0 ? uyv[2] : uyv[0];
  }
  cursor += 2;
  m_bOddPixel ^= 1;
}

PUCHAR CFrameCanvasYUY2::MoveTo(ULONG x, ULONG y) {
  if (m_pBuffer == nullptr || x >= m_nWidth || y >= m_nHeight) {
    m_pCursor = nullptr;
  } else {
    m_pCursor = m_pBuffer + 2 * (static_cast<SIZE_T>(y) * m_nWidth + x);
    m_bOddPixel = static_cast<UCHAR>(x & 1);
  }
  return m_pCursor;
}
