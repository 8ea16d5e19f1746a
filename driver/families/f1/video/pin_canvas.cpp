// The video pin's message-frame canvas over its work buffer, owned by the pin's object bag while the pin is acquired.
#include "driver/families/f1/video/pin_canvas.h"

#include "driver/lib/osd/frame_canvas.h"
#include "driver/families/f1/video/video_pin.h"

namespace family1 {
namespace {

void FreeCanvas(PVOID canvas) { delete static_cast<CFrameCanvas*>(canvas); }

// The pin's output format by message kind: RGB24 and RGB32 share the RGB paths of the frame fill.
ULONG OutputFormatOf(osd::OsdFormat kind) {
  switch (kind) {
    case osd::OsdFormat::Yuy2: return 1;
    case osd::OsdFormat::Nv12: return 2;
    default: return 0;
  }
}

}  // namespace

NTSTATUS CreatePinCanvas(CVideoCapturePin* pin) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  CFrameCanvas* canvas = nullptr;
  osd::OsdFormat kind = osd::OsdFormat::Yuy2;
  NTSTATUS status = osd::CreateFrameCanvas(bmi.biBitCount, bmi.biCompression, bmi.biWidth, bmi.biHeight,
                                           pin->m_pFrameBuffer, &canvas, &kind);
  if (status == STATUS_INVALID_PARAMETER) {
    pin->m_nOutputFormat = 1;
    return status;
  }
  if (!NT_SUCCESS(status)) return status;
  pin->m_nOutputFormat = OutputFormatOf(kind);
  status = KsAddItemToObjectBag(pin->m_pKsPin->Bag, canvas, FreeCanvas);
  if (!NT_SUCCESS(status)) {
    delete canvas;
    return status;
  }
  pin->m_pCanvas = canvas;
  return STATUS_SUCCESS;
}

void DestroyPinCanvas(CVideoCapturePin* pin) {
  if (pin->m_pCanvas == nullptr) return;
  KsRemoveItemFromObjectBag(pin->m_pKsPin->Bag, pin->m_pCanvas, TRUE);
  pin->m_pCanvas = nullptr;
}

}  // namespace family1
