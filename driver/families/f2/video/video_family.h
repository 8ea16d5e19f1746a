// Board family 2's description for the video forms: its device and counts, its 158 ranges, a pin's snapshot frames,
// drain-event steps and 4096-wide area tables, pool tags and log texts, and its frame fill, stored-input read and
// lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/video/family2_ranges.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family2 {

struct VideoFamily;

// The destination holds `width` x `height` pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel's stored input is valid and Width and Height were
// filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

// The snapshot frames' three-letter tag "iVs", as it reads in pool tools (the fourth byte 0).
constexpr ULONG kSnapshotFrameTag = 'i' | 'V' << 8 | 's' << 16;

// Its pins' format copies and message-frame buffers are untagged.
struct VideoFamily : forms::DeviceVideoFamily<Description, family2::Device>,
                     forms::VideoPoolTags<0, 0>,
                     forms::SharedVideoLogTexts {
  static constexpr ULONG kVideoRangeCount = family2::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  // A pin's two snapshot frames, its area-scaler tables for outputs up to 4096 x 4096, its state steps around the
  // filter's drain event, and the scaler's limits.
  using WorkFrames = forms::SnapshotFrames<kSnapshotFrameTag>;
  using AreaScaleState = imaging::AreaScaleStateOf<4096>;
  using PinStates = forms::DrainPinStates;
  using FilterExtras = forms::DrainEvent;
  static constexpr imaging::ScalerLimits kScalerLimits = imaging::kScalerLimits4096;
  // The stored input sizes Match Input and the channel property report.
  static constexpr ULONG kMaxStoredInputWidth = 4096;
  static constexpr ULONG kMaxStoredInputHeight = 2560;

  static constexpr char kLogRefCountNegative[] = "ERROR: VideoPinRefCount negative! pinId=%u ref=%ld";
  static constexpr char kLogStopIgnored[] = "CVideoCapturePin::Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld";
  static constexpr char kLogDrainTimeout[] = "[ZR][WARN] Stop/SetFormat process drain timeout inProcess=%ld\n";

  // Family 2's frame fill and stored-input read; a pin finding the board gone asks for the abnormal-exit teardown.
  static constexpr auto FillVideoFrame = &family2::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family2::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

static_assert(Description::kCaptureBufferSize <= VideoFamily::WorkFrames::kSnapshotBytes,
              "a captured frame fits the snapshot frames");

}  // namespace family2
