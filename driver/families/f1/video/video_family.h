// Board family 1's description for the video forms: its device and counts, its range list, a pin's work frames,
// pool tags and log texts, its reference-fill choices, and its frame fill, input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/video/family1_ranges.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family1 {

struct VideoFamily;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel has a valid input and Width and Height were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

// Its pins' format copies and message-frame buffers are tagged.
struct VideoFamily : forms::DeviceVideoFamily<Description, family1::Device>,
                     forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>,
                     forms::SharedVideoLogTexts {
  static constexpr ULONG kVideoRangeCount = family1::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  // A pin's decode, scale and rotate frames of 1920 x 1200 x 2 bytes, its area-scaler tables and its state steps.
  using WorkFrames = forms::ReferenceWorkFrames<4608000>;
  using AreaScaleState = imaging::AreaScaleState;
  using PinStates = forms::ReferencePinStates;
  using FilterExtras = forms::NoFilterExtras;
  // The reference fill's choices: frames within the 1920 x 1200 capture buffers, the YUY2 transport copied with
  // its 720 x 400 tail fill, transport 1 in the layout the board reports, and area reductions within 1920.
  static constexpr ULONG kCaptureBufferSize = family1::kCaptureBufferSize;
  static constexpr auto DecodeYuy2Transport = &imaging::SetDeInterlace;
  static bool ReferenceNv12(const Device* device) { return device->m_bReferenceNv12 != 0; }
  static constexpr imaging::ScalerLimits kScalerLimits = imaging::kScalerLimits1920;

  static constexpr char kLogRefCountNegative[] = "[ZR][LIFE][ERR] VideoPinRefCount negative pinId=%u ref=%ld\n";
  static constexpr char kLogStopIgnored[] = "[ZR][LIFE] Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld\n";
  static constexpr char kLogStopDrainTimeout[] =
      "[ZR][LIFE][WARN] Stop drain timeout pinId=%u ref=%ld videoIndex=%d inProcess=%ld - skip RleaseVideoBuffer\n";
  static constexpr char kLogReleaseBegin[] = "[ZR][LIFE] RleaseVideoBuffer begin pinId=%u ref=%ld videoIndex=%d\n";
  static constexpr char kLogReleaseEnd[] = "[ZR][LIFE] RleaseVideoBuffer end pinId=%u videoIndex=%d\n";

  // Family 1's own frame fill and input read, and what a pin does on finding the board gone.
  static constexpr auto FillVideoFrame = &family1::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family1::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkDeviceLost(); }
};

}  // namespace family1
