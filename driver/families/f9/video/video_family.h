// Board family 9's description for the video forms: its device and counts, its 86 ranges, its choices in the forms
// (video_choices.h), its picture controls' values, and its frame fill, stored-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f9/device/device.h"
#include "driver/families/f9/video/family9_ranges.h"
#include "driver/families/f9/video/video_choices.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_properties.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family9 {

struct VideoFamily;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel's stored input geometry is known and Width and Height
// were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceVideoFamily<Description, family9::Device>, VideoChoices {
  static constexpr ULONG kVideoRangeCount = family9::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr auto FillVideoFrame = &family9::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family9::GetInputSignalInfo;
  // The picture controls' values: 0 to 254, the defaults the board starts with.
  static constexpr const KSPROPERTY_VALUES* const* kProcAmpValues = forms::video_properties::kNarrowProcAmpValues;
  // A pin finding the board gone asks for the abnormal-exit teardown.
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

}  // namespace family9
