// Board family 5's choices in the shared video forms that need no device: its pins' work frames, 4096-wide area
// tables and state steps, and the reference fill's buffer bound, YUY2 copy, transport-1 layout and scaler limits.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f5/device/board_model.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"

namespace family5 {

// Its pins' format copies and message-frame buffers are tagged. No default settings value of its own: a board without
// a valid stored value runs with the common default (2: Match Input off), and the private property set has no defaults item.
struct VideoChoices : forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>, forms::SharedVideoLogTexts,
                      forms::SdPinLogTexts {
  // A pin's decode, scale and rotate frames of one capture buffer each (4096 x 2560 x 2 bytes), area tables for
  // outputs up to 4096 x 4096 (outputs as wide as the 4096 scaler limit would overrun the 1920-wide ones), and the
  // reference steps with the read index left to RUN.
  using WorkFrames = forms::ReferenceWorkFrames<family5::kCaptureBufferSize>;
  using AreaScaleState = imaging::AreaScaleStateOf<4096>;
  using PinStates = forms::SdPinStates;

  // Frames within the capture buffers; the YUY2 transport copied by the reference de-interlacer; transport 1 always
  // in the 24-byte group layout; area reductions of any size up to 4096 within one capture buffer.
  static constexpr ULONG kCaptureBufferSize = family5::kCaptureBufferSize;
  static constexpr auto DecodeYuy2Transport = &imaging::SetDeInterlace;
  template <class Device>
  static bool ReferenceNv12(const Device*) {
    return false;
  }
  static constexpr imaging::ScalerLimits kScalerLimits = imaging::kScalerLimits4096;
  static_assert(kScalerLimits.maxAreaInputBytes == kCaptureBufferSize, "the scaler takes what a capture buffer holds");
};

}  // namespace family5
