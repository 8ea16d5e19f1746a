// Board family 8's choices in the shared video forms that need no device: its pins' work frames, state steps and
// last-frame cache, its 8x8 message frames, time-stamped preview frames and RGB32 with a zero fourth byte, and the
// reference fill's buffer bound, YUY2 copy, transport-1 layout and scaler limits.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f8/device/description.h"
#include "driver/forms/video/last_frame_cache.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/osd/message_frame.h"

namespace family8 {

// Its pins' format copies and message-frame buffers are tagged. No default settings value of its own: a board without
// a valid stored value runs with the common default (2: Match Input off), and the private property set has no defaults
// item.
struct VideoChoices : forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>, forms::SharedVideoLogTexts,
                      forms::SdPinLogTexts {
  // A pin's decode, scale and rotate frames of one capture buffer each (1920 x 1080 x 2 bytes), no area tables (the
  // scaler has no area path), and the reference steps with the read index left to RUN.
  using WorkFrames = forms::ReferenceWorkFrames<Description::kCaptureBufferSize>;
  using AreaScaleState = imaging::AreaScaleStateOf<2>;
  using PinStates = forms::SdPinStates;
  // At a fixed rate a pass with no new frame sends the pin's last frame again.
  using FrameCache = forms::LastFrameCache;

  // Message frames in the 8x8 font; both pins' frames carry their time; RGB32 pixels end in 0.
  static constexpr osd::MessageStyle kMessageStyle = osd::MessageStyle::BlockFont;
  static constexpr bool kTimeStampsPreviewPin = true;
  static constexpr UCHAR kRgb32FourthByte = 0;

  // Frames within the capture buffers; the YUY2 transport copied by the reference de-interlacer; transport 1 always in
  // the 24-byte group layout; no area reductions (every reduction but the fixed pairs is nearest neighbour), the two
  // standard-definition pairs, and no pitched letterbox.
  static constexpr ULONG kCaptureBufferSize = Description::kCaptureBufferSize;
  static constexpr auto DecodeYuy2Transport = &imaging::SetDeInterlace;
  template <class Device>
  static bool ReferenceNv12(const Device*) {
    return false;
  }
  static constexpr imaging::ScalerLimits kScalerLimits{0, 0, false, true};

  // The stored input sizes Match Input and the channel property report: the largest input the board accepts.
  static constexpr ULONG kMaxStoredInputWidth = Description::kLargestWidth;
  static constexpr ULONG kMaxStoredInputHeight = Description::kLargestHeight;
};

}  // namespace family8
