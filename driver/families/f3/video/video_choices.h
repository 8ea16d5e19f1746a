// Board family 3's choices in the shared video forms that need no device: its pins' work frames and state steps,
// the reference fill's buffer bound, YUY2 copy, transport-1 layout and scaler limits, and its default settings value
// with the property item that reports it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/video/capture_defaults.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"

namespace family3 {

// Its pins' format copies and message-frame buffers are tagged.
struct VideoChoices : forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>, forms::SharedVideoLogTexts,
                      forms::SdPinLogTexts {
  // A pin's decode, scale and rotate frames of one capture buffer each (1024 x 768 x 2 bytes), area tables for its
  // outputs (720 x 576 at most), and the reference steps with the read index left to RUN.
  using WorkFrames = forms::ReferenceWorkFrames<family3::kCaptureBufferSize>;
  using AreaScaleState = imaging::AreaScaleState;
  using PinStates = forms::SdPinStates;

  // Frames within the capture buffers; the YUY2 transport with every progressive frame's last row black; transport 1
  // always in the 24-byte group layout; area reductions of any size up to 4096 within one capture buffer, and the
  // 720 x 480 -> 720 x 576 letterbox at the output's pitch.
  static constexpr ULONG kCaptureBufferSize = family3::kCaptureBufferSize;
  static constexpr auto DecodeYuy2Transport = &imaging::SetDeInterlaceBlankLast;
  template <class Device>
  static bool ReferenceNv12(const Device*) {
    return false;
  }
  static constexpr imaging::ScalerLimits kScalerLimits{4096, family3::kCaptureBufferSize, true};

  // The stored input sizes Match Input and the channel property report: the largest input the board accepts.
  static constexpr ULONG kMaxStoredInputWidth = 1024;
  static constexpr ULONG kMaxStoredInputHeight = 768;

  // Timer pacing, last-frame repeat and Match Input when the board has no valid stored value; Tessel reads the value
  // through the private property set's defaults item.
  static constexpr ULONG kDefaultCaptureSettings = family3::kDefaultCaptureSettings;
  static constexpr auto GetCaptureSettingsDefaults = &family3::GetCaptureSettingsDefaults;
};

}  // namespace family3
