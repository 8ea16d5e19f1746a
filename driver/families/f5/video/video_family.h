// Board family 5's description for the video forms: its device and counts, its 138 ranges, its choices in the forms
// (video_choices.h), and its frame fill, detected-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/video/family5_ranges.h"
#include "driver/families/f5/video/video_choices.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family5 {

struct VideoFamily;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel's detected input format is known and Width and Height
// were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceVideoFamily<Description, family5::Device>, VideoChoices {
  static constexpr ULONG kVideoRangeCount = family5::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  using FilterExtras = forms::NoFilterExtras;

  // Family 5's frame fill and detected-input read; a pin finding the board gone asks for the abnormal-exit teardown.
  static constexpr auto FillVideoFrame = &family5::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family5::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

static_assert(Description::kCaptureBufferSize == VideoFamily::kCaptureBufferSize,
              "the fill's bound is the capture buffers' size");

}  // namespace family5
