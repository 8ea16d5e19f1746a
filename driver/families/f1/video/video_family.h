// Board family 1's description for the video forms: its device and counts, its range list, a pin's work frames,
// pool tags and log texts, and its own frame fill, input read and lost-board report.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/video/family1_ranges.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace family1 {

struct VideoFamily;

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). Returns kFillWritten, kFillNothingNew or kFillMessage.
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
// Fills `answer` (always its channel); true when the channel has a valid input and Width and Height were filled.
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceFormsAccess<family1::Device> {
  static constexpr ULONG kMaxVideoChannels = family1::kMaxVideoChannels;
  static constexpr ULONG kSlotsPerChannel = family1::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = family1::kNoSlot;
  static constexpr ULONG kVideoPinCount = 2;  // capture pin, preview pin
  static constexpr ULONG kVideoRangeCount = family1::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  // A pin's decode, scale and rotate frames of 1920 x 1200 x 2 bytes, its area-scaler tables and its state steps.
  using WorkFrames = forms::ReferenceWorkFrames<4608000>;
  using AreaScaleState = imaging::AreaScaleState;
  using PinStates = forms::ReferencePinStates;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kDescriptorEditTag = PoolTag("Zqvh");  // Match Input's copies of the descriptors
  static constexpr ULONG kPinTag = PoolTag("KCNw");
  static constexpr ULONG kPinDescriptorTag = PoolTag("ShCa");    // a pin's copy of its descriptor and framing
  static constexpr ULONG kPinFormatTag = PoolTag("Zqvh");        // a pin's format copy
  static constexpr ULONG kPinBufferTag = PoolTag("Zqvh");        // a pin's message-frame buffer

  static constexpr char kLogAcquired[] = "[ZR]ACQUIRE [%d] Id=%u ref=%ld VideoInfoIndex=%d Active=%d";
  static constexpr char kLogAcquireFailed[] = "[ZR]ACQUIRE alloc failed pinId=%u ref=%ld idx=%d ret=%d";
  static constexpr char kLogRefCountNegative[] = "[ZR][LIFE][ERR] VideoPinRefCount negative pinId=%u ref=%ld\n";
  static constexpr char kLogStopIgnored[] = "[ZR][LIFE] Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld\n";
  static constexpr char kLogStopDrainTimeout[] =
      "[ZR][LIFE][WARN] Stop drain timeout pinId=%u ref=%ld videoIndex=%d inProcess=%ld - skip RleaseVideoBuffer\n";
  static constexpr char kLogReleaseBegin[] = "[ZR][LIFE] RleaseVideoBuffer begin pinId=%u ref=%ld videoIndex=%d\n";
  static constexpr char kLogReleaseEnd[] = "[ZR][LIFE] RleaseVideoBuffer end pinId=%u videoIndex=%d\n";
  static constexpr char kLogFilterDrainTimeout[] = "[ZR][LIFE][WARN] Filter destructor drain timeout inProcess=%ld";

  // Family 1's own frame fill and input read, and what a pin does on finding the board gone.
  static constexpr auto FillVideoFrame = &family1::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &family1::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkDeviceLost(); }
};

}  // namespace family1
