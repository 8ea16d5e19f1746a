// Board family 8's description for the video forms: its device and counts, its 23 ranges, its choices in the forms
// (video_choices.h), and its frame fill, stored-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/device/device.h"
#include "driver/families/f8/video/family8_ranges.h"
#include "driver/families/f8/video/video_choices.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family8 {

struct VideoFamily;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel's stored input geometry is known and Width and Height
// were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceVideoFamily<Description, family8::Device>, VideoChoices {
  static constexpr ULONG kVideoRangeCount = family8::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr auto FillVideoFrame = &family8::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family8::GetInputSignalInfo;
  // A pin finding the board gone asks for the abnormal-exit teardown.
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

}  // namespace family8
