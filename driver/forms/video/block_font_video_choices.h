// The choices in the shared video forms that board families 8 and 9 make alike: the reference pins with the
// standard-definition steps and a last-frame cache, message frames in the 8x8 block font, time-stamped preview frames,
// Match Input by the input's size alone, and the reference fill with the YUY2 transport copied by the reference
// de-interlacer, transport 1 in the 24-byte group layout and no area reductions. `CaptureBufferSize` is the size of a
// capture buffer and of each work frame; `MaxWidth` x `MaxHeight` the largest input the board takes.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/forms/video/last_frame_cache.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/osd/message_frame.h"

namespace forms {

// Their pins' format copies and message-frame buffers are tagged. No default settings value of their own: a board
// without a valid stored value runs with the common default (2: Match Input off), and the private property set has
// no defaults item.
template <ULONG CaptureBufferSize, ULONG MaxWidth, ULONG MaxHeight>
struct BlockFontVideoChoices : VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>, SharedVideoLogTexts, SdPinLogTexts {
  // A pin's decode, scale and rotate frames of one capture buffer each, no area tables (the scaler has no area
  // path), and the reference steps with the read index left to RUN.
  using WorkFrames = ReferenceWorkFrames<CaptureBufferSize>;
  using AreaScaleState = imaging::AreaScaleStateOf<2>;
  using PinStates = SdPinStates;
  // At a fixed rate a pass with no new frame sends the pin's last frame again.
  using FrameCache = LastFrameCache;

  // Message frames in the 8x8 font; both pins' frames carry their time; Match Input promotes the first YUY2 range of
  // the input's size, whatever its rate.
  static constexpr osd::MessageStyle kMessageStyle = osd::MessageStyle::BlockFont;
  static constexpr bool kTimeStampsPreviewPin = true;
  static constexpr bool kMatchInputBySizeAlone = true;

  // Frames within the capture buffers; every reduction but the fixed pairs by nearest neighbour, the two
  // standard-definition pairs, and no pitched letterbox.
  static constexpr ULONG kCaptureBufferSize = CaptureBufferSize;
  static constexpr auto DecodeYuy2Transport = &imaging::SetDeInterlace;
  template <class Device>
  static bool ReferenceNv12(const Device*) {
    return false;
  }
  static constexpr imaging::ScalerLimits kScalerLimits{0, 0, false, true};

  // The stored input sizes Match Input and the channel property report: the largest input the board takes.
  static constexpr ULONG kMaxStoredInputWidth = MaxWidth;
  static constexpr ULONG kMaxStoredInputHeight = MaxHeight;
};

}  // namespace forms
