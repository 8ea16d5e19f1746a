// The single-pin test family's hooks, and every video form it takes compiled for it, as a board family's library
// does: the strict format negotiation in place of the tolerant one.
#include "tests/forms/single_pin_family.h"

#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/reference_pin_states_impl.h"
#include "driver/forms/video/strict_pin_format_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

namespace single_pin {

LONG FillNothingNew(Pin*, ULONG, PUCHAR, LONG, LONG, ULONG, LONG) { return forms::kFillNothingNew; }

bool NoInput(const Filter*, CaptureChannelInfo*) { return false; }

NTSTATUS RefuseOutput(const Pin* pin) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  if (bmi.biWidth > 1920) return STATUS_INSUFFICIENT_RESOURCES;
  if (bmi.biCompression == 0 && bmi.biBitCount != 24 && bmi.biBitCount != 32) return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

}  // namespace single_pin

template struct forms::CVideoCaptureFilter<single_pin::VideoFamily>;
template class forms::CCapturePinBase<single_pin::VideoFamily>;
template class forms::CVideoCapturePin<single_pin::VideoFamily>;
template struct forms::VideoFilterProperties<single_pin::VideoFamily>;
