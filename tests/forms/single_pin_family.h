// A small board family whose video filters have one pin that negotiates formats strictly, takes its slot without log
// lines and refuses some outputs at ACQUIRE: two video channels of two client slots over a test device without a
// board, and five ranges of its own (1920 x 1080 at 60 in YUY2 with a 64 s longest interval, RGB24, RGB32 and NV12,
// and 1080 x 1920 RGB32).
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/picture_controls.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/forms/video/video_pool_tags.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "driver/lib/ks/video_range.h"
#include "tests/forms/filter_rig.h"

namespace single_pin {

// Describes a whole board family in constants and small stubs, so that the shared pin and filter
// templates can be driven without hardware. The constants size the device's slot and control
// tables, and the range rows become the data ranges the family offers. The family struct hands all
// this, with its hook functions, to the templates as their one parameter. Tests then work through
// the rig alias at the end, which adds pins and steps their states.
struct Description {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 2;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 0x1000;
  static constexpr bool kLogsVideoSlotRelease = false;
};
// One past the last slot: with two slots per channel the valid indexes are 0 and 1, and 2 means
// that none is held. Compare with it before indexing a slot table.
constexpr ULONG kNoSlot = Description::kSlotsPerChannel;

// Starting and stopping a channel do nothing and IsLost is constantly false, so the device itself
// neither records a frame nor reports a loss.
struct Device : forms::ClientSlots<Description>, forms::PictureControls<Description> {
  bool IsLost() const { return false; }
  void MarkAbnormalExit() {}
  void StartVideoChannel(ULONG) {}
  void StopVideoChannel(ULONG) {}

  volatile LONG m_bNoSignal[Description::kMaxVideoChannels];
  ULONG m_nTransport;
  ULONG m_bHwProcAmp;
  ULONG m_nLinkSpeed;
  ULONG m_nLinkWidth;
};

inline constexpr LONGLONG kLongestInterval = 640000000;  // 64 s in 100 ns units
// The rows that give no fifth value leave the longest interval to the row type's default.
inline constexpr VideoRangeRow kRows[] = {
    {VideoFormat::Yuy2, 1920, 1080, FrameRate::Fps60, kLongestInterval},
    {VideoFormat::Rgb24, 1920, 1080, FrameRate::Fps60},
    {VideoFormat::Rgb32, 1920, 1080, FrameRate::Fps60},
    {VideoFormat::Nv12, 1920, 1080, FrameRate::Fps60},
    {VideoFormat::Rgb32, 1080, 1920, FrameRate::Fps25},
};
constexpr ULONG kRangeCount = sizeof kRows / sizeof kRows[0];
// Must come before kRangeList, which is built from it. Both are constinit, so they are ready
// before any dynamic initialization, yet not const, as kDataRanges hands out non-const pointers.
inline constinit VideoRangeTable<kRangeCount> kRanges = BuildVideoRanges(kRows);
inline constinit VideoRangeList<kRangeCount> kRangeList = PointToVideoRanges(kRanges);

// Declared ahead because the hooks take Pin and Filter, which name the family, while the family's
// body takes the hooks' addresses.
struct VideoFamily;
using Pin = forms::CVideoCapturePin<VideoFamily>;
using Filter = forms::CVideoCaptureFilter<VideoFamily>;
LONG FillNothingNew(Pin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG imageSize, LONG pitch);
bool NoInput(const Filter* filter, CaptureChannelInfo* answer);
// Outputs wider than 1920 and RGB that is neither 24 nor 32 bits.
NTSTATUS RefuseOutput(const Pin* pin);

struct VideoFamily : forms::DeviceFormsAccess<Device>,
                     forms::VideoPoolTags<PoolTag("Zqvh"), PoolTag("Zqvh")>,
                     forms::SharedVideoLogTexts {
  static constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
  static constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
  // The qualification is needed: a bare kNoSlot here would already name the member being declared.
  // The hook pointer RefuseOutput below is qualified for the same reason.
  static constexpr ULONG kNoSlot = single_pin::kNoSlot;
  static constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
  static constexpr ULONG kVideoPinCount = 1;
  static constexpr ULONG kVideoRangeCount = kRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = kRangeList.Entries;
  using WorkFrames = forms::ReferenceWorkFrames<64>;
  using AreaScaleState = imaging::AreaScaleState;
  using PinStates = forms::SinglePinStates;
  using FormatNegotiation = forms::StrictFormats;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr char kLogRefCountNegative[] = "ERROR: VideoPinRefCount negative! pinId=%u ref=%ld";
  static constexpr char kLogStopIgnored[] = "CVideoCapturePin::Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld";
  static constexpr char kLogStopDrainTimeout[] =
      "[ZR][LIFE][WARN] Stop drain timeout pinId=%u ref=%ld videoIndex=%d inProcess=%ld - skip RleaseVideoBuffer\n";

  static constexpr auto FillVideoFrame = &single_pin::FillNothingNew;
  static constexpr auto GetInputSignalInfo = &single_pin::NoInput;
  static constexpr auto RefuseOutput = &single_pin::RefuseOutput;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

using form_rig::Connection;
using form_rig::MakeConnection;
using Rig = form_rig::FilterRig<VideoFamily>;

}  // namespace single_pin
