// The NV12 canvas: a luma plane and, after it, U, V pairs each shared by a 2x2 block; every pixel is plotted alone.
#include "driver/lib/osd/canvas_palette.h"
#include "driver/lib/osd/frame_canvas.h"

void CFrameCanvasNV12::Plot(ULONG x, ULONG y, ULONG colour) {
  if (m_pBuffer == nullptr || x >= m_nWidth || y >= m_nHeight || !osd::IsOpaque(colour)) return;
  const UCHAR* uyv = osd::kYuvPalette[colour];
  const SIZE_T width = m_nWidth;
  m_pBuffer[y * width + x] = uyv[1];
  // The chroma plane holds height / 2 rows of width bytes: the last line of an odd height and the last column of
  // an odd width have no whole pair of their own.
  const ULONG pairColumn = x & ~1u;
  if (y / 2 >= m_nHeight / 2 || pairColumn + 1 >= m_nWidth) return;
  PUCHAR pair = m_pBuffer + width * m_nHeight + width * (y / 2) + pairColumn;
  pair[0] = uyv[0];
  pair[1] = uyv[2];
}

void CFrameCanvasNV12::PutPixel(ULONG colour) { CFrameCanvasNV12::PutPixelAt(m_pCursor, colour); }

void CFrameCanvasNV12::PutPixelAt(PUCHAR& cursor, ULONG colour) {
  if (cursor == nullptr || m_pBuffer == nullptr || m_nWidth == 0) return;
  const SIZE_T offset = static_cast<SIZE_T>(cursor - m_pBuffer);
  const SIZE_T y = offset / m_nWidth;
  if (y < m_nHeight) Plot(static_cast<ULONG>(offset % m_nWidth), static_cast<ULONG>(y), colour);
  cursor += 1;
}

PUCHAR CFrameCanvasNV12::MoveTo(ULONG x, ULONG y) {
  if (m_pBuffer == nullptr || x >= m_nWidth || y >= m_nHeight)
    m_pCursor = nullptr;
  else
    m_pCursor = m_pBuffer + static_cast<SIZE_T>(y) * m_nWidth + x;
  return m_pCursor;
}

void CFrameCanvasNV12::FillRect(ULONG left, ULONG top, ULONG right, ULONG bottom, ULONG colour) {
  if (left >= m_nWidth || top >= m_nHeight) return;
  if (right >= m_nWidth) right = m_nWidth - 1;
  if (bottom >= m_nHeight) bottom = m_nHeight - 1;
  for (ULONG y = top; y <= bottom; ++y)
    for (ULONG x = left; x <= right; ++x) Plot(x, y, colour);
}

// The bytes of plotting colour 0 at every pixel, written a plane at a time.
void CFrameCanvasNV12::Clear() {
  if (m_pBuffer == nullptr) return;
  const UCHAR* uyv = osd::kYuvPalette[osd::kBlack];
  const SIZE_T width = m_nWidth;
  RtlFillMemory(m_pBuffer, width * m_nHeight, uyv[1]);
  PUCHAR chroma = m_pBuffer + width * m_nHeight;
  const SIZE_T pairBytes = width & ~static_cast<SIZE_T>(1);
  for (ULONG row = 0; row < m_nHeight / 2; ++row, chroma += width) {
    for (SIZE_T i = 0; i < pairBytes; i += 2) {
      chroma[i] = uyv[0];
      chroma[i + 1] = uyv[2];
    }
  }
}

void CFrameCanvasNV12::DrawText(LONG x, LONG y, ULONG scale, const char* text, ULONG background, ULONG foreground) {
  DrawTextLines(x, y, scale, text, background, foreground, false);
}
