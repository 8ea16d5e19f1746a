// A small board family that takes board family 3's choices in the video forms (its pins' work frames and state
// steps, the reference fill's bound and callees, its 20 ranges, default settings and defaults item) over a test
// device without a board: one video channel of three client slots of 1024 x 768 capture buffers, with picture
// controls, a transport, the no-signal flag and the stored input geometry the fill and Match Input read.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/device/board_model.h"
#include "driver/families/f3/video/family3_ranges.h"
#include "driver/families/f3/video/video_choices.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/picture_controls.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "tests/forms/filter_rig.h"

namespace sd_family {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 1;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 3;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = family3::kCaptureBufferSize;
  static constexpr bool kLogsVideoSlotRelease = false;
};
constexpr ULONG kNoSlot = Description::kSlotsPerChannel;

using VideoSlots = forms::VideoSlots<Description>;

struct Device : forms::ClientSlots<Description>, forms::PictureControls<Description> {
  bool IsLost() const { return false; }
  void MarkAbnormalExit() {}
  void StartVideoChannel(ULONG) {}
  void StopVideoChannel(ULONG) {}

  volatile LONG m_bNoSignal[1];
  ULONG m_nTransport;
  ULONG m_bHwProcAmp;
  ULONG m_nLinkSpeed;
  ULONG m_nLinkWidth;
};

struct VideoFamily;
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
bool GetInputSignalInfo(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

struct VideoFamily : forms::DeviceFormsAccess<Device>, family3::VideoChoices {
  static constexpr ULONG kMaxVideoChannels = 1;
  static constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = sd_family::kNoSlot;
  static constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
  static constexpr ULONG kVideoPinCount = 2;
  static constexpr ULONG kVideoRangeCount = family3::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = family3::VideoDataRangeList.Entries;
  using FilterExtras = forms::NoFilterExtras;

  static constexpr auto FillVideoFrame = &sd_family::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &sd_family::GetInputSignalInfo;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }
};

using Filter = forms::CVideoCaptureFilter<VideoFamily>;
using Pin = forms::CVideoCapturePin<VideoFamily>;
using form_rig::Connection;
using form_rig::MakeConnection;
using Rig = form_rig::FilterRig<VideoFamily>;

}  // namespace sd_family
