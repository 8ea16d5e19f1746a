// The wide-input boards' choices in the shared video forms that need no device: the 158 shared ranges, a pin's
// snapshot frames, drain-event steps and 4096-wide area tables, the scaler's 4096 limits, the stored input sizes,
// pool tags and log texts.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/forms/video/wide_ranges.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"

namespace forms {

// The snapshot frames' three-letter tag "iVs", as it reads in pool tools (the fourth byte 0).
constexpr ULONG kSnapshotFrameTag = 'i' | 'V' << 8 | 's' << 16;

// Its pins' format copies and message-frame buffers are untagged.
struct WideVideoChoices : VideoPoolTags<0, 0>, SharedVideoLogTexts {
  static constexpr ULONG kVideoRangeCount = wide::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = wide::VideoDataRangeList.Entries;
  // A pin's two snapshot frames, its area-scaler tables for outputs up to 4096 x 4096, its state steps around the
  // filter's drain event, and the scaler's limits.
  using WorkFrames = SnapshotFrames<kSnapshotFrameTag>;
  using AreaScaleState = imaging::AreaScaleStateOf<4096>;
  using PinStates = DrainPinStates;
  using FilterExtras = DrainEvent;
  static constexpr imaging::ScalerLimits kScalerLimits = imaging::kScalerLimits4096;
  // The stored input sizes Match Input and the channel property report.
  static constexpr ULONG kMaxStoredInputWidth = 4096;
  static constexpr ULONG kMaxStoredInputHeight = 2560;

  static constexpr char kLogRefCountNegative[] = "ERROR: VideoPinRefCount negative! pinId=%u ref=%ld";
  static constexpr char kLogStopIgnored[] = "CVideoCapturePin::Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld";
  static constexpr char kLogDrainTimeout[] = "[ZR][WARN] Stop/SetFormat process drain timeout inProcess=%ld\n";
};

}  // namespace forms
