// Board family 6's description for the video forms: its device and counts, its 132 ranges, its choices in the forms
// (video_choices.h), and its frame pipeline's fill and ACQUIRE refusals, detected-input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/device.h"
#include "driver/families/f6/video/family6_ranges.h"
#include "driver/families/f6/video/video_choices.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family6 {

struct VideoFamily;

// The frame pipeline (frame_pipeline.cpp). The destination holds `width` x |height| pixels in the pin's output format
// at `pitch` bytes per row (for NV12 the luma pitch, which the chroma plane shares). Returns kFillWritten,
// kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Asked at ACQUIRE before anything is taken for the pin's output: STATUS_SUCCESS, or the status that ends the
// ACQUIRE for an output the pipeline cannot produce (no YUY2 frame, odd width or a frame beyond it:
// STATUS_INSUFFICIENT_RESOURCES; RGB neither 24 nor 32 bits or NV12 of odd height: STATUS_INVALID_PARAMETER).
NTSTATUS RefuseOutput(const forms::CVideoCapturePin<VideoFamily>* pin);
// Fills `answer` (always its channel); true when the channel's stored input geometry is known and Width and Height
// were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceVideoFamily<Description, family6::Device>, VideoChoices {
  static constexpr ULONG kVideoPinCount = 1;
  static constexpr ULONG kVideoRangeCount = family6::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr auto FillVideoFrame = &family6::FillVideoFrame;
  static constexpr auto RefuseOutput = &family6::RefuseOutput;
  static constexpr auto GetInputSignalInfo = &family6::GetInputSignalInfo;
  // A pin finding the board gone asks for the abnormal-exit teardown.
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

static_assert(Description::kCaptureBufferSize == VideoFamily::kCaptureBufferSize,
              "the pipeline's bound is the capture buffers' size");

}  // namespace family6
