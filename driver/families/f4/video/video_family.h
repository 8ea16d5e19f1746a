// Board family 4's description for the video forms: its device and counts, the wide-input boards' choices (158
// ranges, snapshot frames, drain-event steps, 4096-wide area tables, tags and log texts), the last-frame cache, and
// its frame fill, stored-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/device/device.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/last_frame_cache.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/wide_video_choices.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family4 {

struct VideoFamily;

// The destination holds `width` x `height` pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel's stored input is valid and Width and Height were
// filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceVideoFamily<Description, family4::Device>, forms::WideVideoChoices {
  // At a fixed frame rate a pass with nothing new sends the last frame again.
  using FrameCache = forms::LastFrameCache;
  // Family 4's frame fill and stored-input read; a pin finding the board gone asks for the abnormal-exit teardown.
  static constexpr auto FillVideoFrame = &family4::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family4::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

// The two parts of any frame the blocks hold, joined, fit a snapshot frame.
static_assert(2ull * kLargestPart <= VideoFamily::WorkFrames::kSnapshotBytes, "a joined frame fits a snapshot frame");

}  // namespace family4
