// Board family 2's description for the video forms: its device and counts, the wide-input boards' choices (158
// ranges, snapshot frames, drain-event steps, 4096-wide area tables, tags and log texts), and its frame fill,
// stored-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/device/device.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/wide_video_choices.h"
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

struct VideoFamily : forms::DeviceVideoFamily<Description, family2::Device>, forms::WideVideoChoices {
  // Family 2's frame fill and stored-input read; a pin finding the board gone asks for the abnormal-exit teardown.
  static constexpr auto FillVideoFrame = &family2::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family2::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

static_assert(Description::kCaptureBufferSize <= VideoFamily::WorkFrames::kSnapshotBytes,
              "a captured frame fits the snapshot frames");

}  // namespace family2
