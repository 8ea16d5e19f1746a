// The drain test family's hooks, and every video form it takes compiled for it, as a board family's library does.
#include "tests/forms/drain_family.h"

#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/drain_pin_states_impl.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/snapshot_fill_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

namespace drain_family {

LONG FillVideoFrame(Pin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG imageSize,
                    LONG pitch) {
  return forms::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

bool NoInput(const Filter* filter, CaptureChannelInfo* answer) {
  *answer = CaptureChannelInfo{static_cast<ULONG>(filter->m_nChannel) + 1, 0, 0, 0};
  return false;
}

}  // namespace drain_family

template struct forms::CVideoCaptureFilter<drain_family::VideoFamily>;
template class forms::CCapturePinBase<drain_family::VideoFamily>;
template class forms::CVideoCapturePin<drain_family::VideoFamily>;
template struct forms::VideoFilterProperties<drain_family::VideoFamily>;
