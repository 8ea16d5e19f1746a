// The video pin's message-frame canvas over its work buffer, owned by the pin's object bag while the pin is
// acquired. Included only by a family's instantiation file.
#pragma once

#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/osd/frame_canvas.h"

namespace forms {
namespace pin_canvas {

inline void FreeCanvas(PVOID canvas) { delete static_cast<CFrameCanvas*>(canvas); }

// The pin's output format by message kind: RGB24 and RGB32 share the RGB paths of the frame fill.
inline ULONG OutputFormatOf(osd::OsdFormat kind) {
  switch (kind) {
    case osd::OsdFormat::Yuy2: return kOutputYuy2;
    case osd::OsdFormat::Nv12: return kOutputNv12;
    default: return kOutputRgb;
  }
}

// What the family's message frames show behind their text: its kMessageBackground, black when it names none.
template <class Family>
constexpr osd::CanvasBackground MessageBackgroundOf() {
  if constexpr (requires { Family::kMessageBackground; })
    return Family::kMessageBackground;
  else
    return osd::CanvasBackground::Black;
}

}  // namespace pin_canvas

// Chooses the canvas for the pin's format, sets m_nOutputFormat, and hands the canvas to the pin's bag.
// STATUS_INVALID_PARAMETER for a format without a canvas, STATUS_INSUFFICIENT_RESOURCES when it cannot be made.
template <class Family>
NTSTATUS CreatePinCanvas(CVideoCapturePin<Family>* pin) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  CFrameCanvas* canvas = nullptr;
  osd::OsdFormat kind = osd::OsdFormat::Yuy2;
  NTSTATUS status = osd::CreateFrameCanvas(bmi.biBitCount, bmi.biCompression, bmi.biWidth, bmi.biHeight,
                                           pin->m_pFrameBuffer, &canvas, &kind,
                                           pin_canvas::MessageBackgroundOf<Family>());
  if (status == STATUS_INVALID_PARAMETER) {
    pin->m_nOutputFormat = kOutputYuy2;
    return status;
  }
  if (!NT_SUCCESS(status)) return status;
  pin->m_nOutputFormat = pin_canvas::OutputFormatOf(kind);
  status = KsAddItemToObjectBag(pin->m_pKsPin->Bag, canvas, pin_canvas::FreeCanvas);
  if (!NT_SUCCESS(status)) {
    delete canvas;
    return status;
  }
  pin->m_pCanvas = canvas;
  return STATUS_SUCCESS;
}

// Takes the canvas out of the pin's bag and frees it.
template <class Family>
void DestroyPinCanvas(CVideoCapturePin<Family>* pin) {
  if (pin->m_pCanvas == nullptr) return;
  KsRemoveItemFromObjectBag(pin->m_pKsPin->Bag, pin->m_pCanvas, TRUE);
  pin->m_pCanvas = nullptr;
}

}  // namespace forms
