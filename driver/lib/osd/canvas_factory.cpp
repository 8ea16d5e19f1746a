// Chooses and allocates the canvas of a video format.
#include "driver/common/ks_guids.h"
#include "driver/lib/osd/colour_bar_canvas.h"
#include "driver/lib/osd/frame_canvas.h"

namespace osd {
namespace {

// The canvas `Canvas` over `background`, from non-paged pool under `tag`; nullptr without pool.
template <class Canvas, class... Arguments>
CFrameCanvas* NewCanvas(CanvasBackground background, ULONG tag, Arguments... arguments) {
  // Both branches return a CFrameCanvas pointer, so callers use either kind alike and meet the
  // difference only in Clear.
  if (background == CanvasBackground::ColourBars)
    return new (NonPagedPoolNx, tag) ColourBarCanvas<Canvas>(arguments...);
  return new (NonPagedPoolNx, tag) Canvas(arguments...);
}

}  // namespace

// On success the caller owns the canvas, while the buffer stays the caller's own. On failure
// *canvas is nullptr, but *format may already be set if only the allocation failed.
NTSTATUS CreateFrameCanvas(ULONG bitCount, ULONG compression, LONG width, LONG height, PUCHAR buffer,
                           CFrameCanvas** canvas, OsdFormat* format, CanvasBackground background) {
  *canvas = nullptr;
  // A negative width would make every row address wrap.
  if (width < 0) return STATUS_INVALID_PARAMETER;
  const ULONG columns = static_cast<ULONG>(width);
  // The unsigned subtraction turns -1080 into 1080 and also handles the most negative LONG, whose
  // signed negation would overflow.
  const ULONG lines = height < 0 ? 0u - static_cast<ULONG>(height) : static_cast<ULONG>(height);
  const bool bottomUp = height >= 0;

  CFrameCanvas* created;
  if (compression == 0 && bitCount == 32) {
    created = NewCanvas<CFrameCanvasRGB32>(background, kRgbCanvasTag, columns, lines, bottomUp);
    *format = OsdFormat::Rgb32;
  } else if (compression == 0 && bitCount == 24) {
    created = NewCanvas<CFrameCanvasRGB24>(background, kRgbCanvasTag, columns, lines, bottomUp);
    *format = OsdFormat::Rgb24;
  } else if (compression == ks_guids::kFourccYuy2 && bitCount == 16) {
    created = NewCanvas<CFrameCanvasYUY2>(background, kYuvCanvasTag, columns, lines);
    *format = OsdFormat::Yuy2;
  } else if (compression == ks_guids::kFourccNv12) {
    // NV12 is recognised by its compression code alone; bitCount is not tested.
    created = NewCanvas<CFrameCanvasNV12>(background, kYuvCanvasTag, columns, lines);
    *format = OsdFormat::Nv12;
  } else {
    return STATUS_INVALID_PARAMETER;
  }
  if (created == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // This also clears the cursor, so a MoveTo must come before the first PutPixel.
  created->SetBuffer(buffer);
  *canvas = created;
  return STATUS_SUCCESS;
}

}  // namespace osd
