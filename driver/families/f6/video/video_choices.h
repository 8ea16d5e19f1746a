// Board family 6's choices in the shared video forms that need no device: its pins' pipeline frames, 1920-wide area
// tables, single-pin state steps, strict formats and colour-bar message frames, the pipeline's buffer bound and
// scaler limits, and the largest stored input it reports.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f6/device/board_model.h"
#include "driver/families/f6/video/pipeline_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/osd/frame_canvas.h"

namespace family6 {

// Its pins' format copies and message-frame buffers are tagged. No default settings value of its own: a board without
// a valid stored value runs with the common default (Match Input), and the private property set has no defaults item.
struct VideoChoices : forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>, forms::SharedVideoLogTexts,
                      forms::SdPinLogTexts {
  // A pin's four pipeline frames of one 1920 x 1200 YUY2 frame each, area tables for outputs up to 1920 in either
  // dimension (the largest the ranges offer), and the standard-definition steps of a filter with one pin.
  using WorkFrames = PipelineFrames;
  using AreaScaleState = imaging::AreaScaleStateOf<1920>;
  using PinStates = forms::SinglePinStates;
  // The caller's caps must equal an offered range byte for byte, and an accepted format is the channel's output at
  // once.
  using FormatNegotiation = forms::StrictFormats;
  // Message frames show their text over eight vertical colour bars.
  static constexpr osd::CanvasBackground kMessageBackground = osd::CanvasBackground::ColourBars;

  // Capture buffers of one channel area; area reductions of sizes up to 4096 from inputs within one 1920 x 1200 YUY2
  // frame, and no 480/576-line fixed pairs (those sizes scale through the general routines).
  static constexpr ULONG kCaptureBufferSize = family6::kCaptureBufferSize;
  static constexpr imaging::ScalerLimits kScalerLimits{4096, family6::kLargestFrameBytes, false, false};

  // The stored input sizes Match Input and the channel property report: the largest input the board accepts.
  static constexpr ULONG kMaxStoredInputWidth = 1920;
  static constexpr ULONG kMaxStoredInputHeight = 1200;
};

}  // namespace family6
