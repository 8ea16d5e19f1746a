// A small board family whose pins take the drain-event steps and the snapshot fill: one video channel of three
// client slots over the shared client slots, small snapshot frames, and a device that records the channel starts
// and stops and the lost-board reports the forms ask for; and the filter, pins and device as the class driver holds
// them, without a board.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "driver/common/kernel.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "platform/ks/pin.h"

#include <ksmedia.h>

namespace drain_family {

struct Description {
  static constexpr ULONG kMaxVideoChannels = 1;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 3;
  static constexpr ULONG kCaptureBuffersPerSlot = 3;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 0x10000;  // a YUY2 frame of up to 64 x 512
  static constexpr bool kLogsVideoSlotRelease = false;
};
constexpr ULONG kNoSlot = Description::kSlotsPerChannel;
constexpr ULONG kSnapshotBytes = Description::kCaptureBufferSize;
constexpr ULONG kSnapshotTag = 0x31766944;  // "Div1"

using VideoSlots = forms::VideoSlots<Description>;

enum class Call { Start, Stop };

struct Device : forms::ClientSlots<Description> {
  // Zeroed as the device context is, then the events set up.
  Device() : forms::ClientSlots<Description>{} { InitializeSlotEvents(); }

  bool IsLost() const { return lost; }
  void MarkAbnormalExit() { ++abnormalExits; }
  void StartVideoChannel(ULONG ch) { calls.emplace_back(Call::Start, ch); }
  void StopVideoChannel(ULONG ch) { calls.emplace_back(Call::Stop, ch); }

  volatile LONG m_bNoSignal[1]{};
  ULONG m_nTransport = 0;
  ULONG m_bHwProcAmp = 1;
  volatile LONG picture[5]{128, 128, 128, 128, 128};
  bool lost = false;
  int abnormalExits = 0;
  std::vector<std::pair<Call, ULONG>> calls;
};

struct VideoFamily;
LONG FillVideoFrame(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
bool NoInput(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

inline constinit KS_DATARANGE_VIDEO kRange{};
inline constinit PKSDATARANGE kRanges[] = {&kRange.DataRange};

struct VideoFamily {
  using Device = drain_family::Device;

  static constexpr ULONG kMaxVideoChannels = 1;
  static constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = drain_family::kNoSlot;
  static constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
  static constexpr ULONG kVideoPinCount = 2;
  static constexpr ULONG kVideoRangeCount = 1;
  static constexpr PKSDATARANGE* kDataRanges = kRanges;
  using WorkFrames = forms::SnapshotFrames<kSnapshotTag, kSnapshotBytes>;
  using AreaScaleState = imaging::AreaScaleStateOf<4096>;
  using PinStates = forms::DrainPinStates;
  using FilterExtras = forms::DrainEvent;
  static constexpr imaging::ScalerLimits kScalerLimits = imaging::kScalerLimits4096;
  static constexpr ULONG kMaxStoredInputWidth = 4096;
  static constexpr ULONG kMaxStoredInputHeight = 2560;

  static constexpr ULONG kFilterContextTag = 0x32766944;
  static constexpr ULONG kDescriptorEditTag = 0x33766944;
  static constexpr ULONG kPinTag = 0x34766944;
  static constexpr ULONG kPinDescriptorTag = 0x35766944;
  static constexpr ULONG kPinFormatTag = 0;
  static constexpr ULONG kPinBufferTag = 0;

  static constexpr char kLogAcquired[] = "acquired [%d] %u %ld %d %d\n";
  static constexpr char kLogAcquireFailed[] = "acquire failed %u %ld %d %d\n";
  static constexpr char kLogRefCountNegative[] = "negative %u %ld\n";
  static constexpr char kLogStopIgnored[] = "stop ignored %u %d %d %ld\n";
  static constexpr char kLogDrainTimeout[] = "drain timeout inProcess=%ld\n";
  static constexpr char kLogFilterDrainTimeout[] = "filter drain timeout %ld\n";

  static constexpr auto FillVideoFrame = &drain_family::FillVideoFrame;
  static constexpr auto GetInputSignalInfo = &NoInput;
  static void ReportDeviceLost(Device* device) { device->MarkAbnormalExit(); }

  static forms::VideoSlots<Description>& VideoSlotsOf(Device* device, ULONG ch) { return device->m_VideoSlots[ch]; }
  static forms::ChannelFormat& ChannelFormatOf(Device* device, ULONG ch) { return device->m_ChannelFormat[ch][0]; }
  static volatile LONG& NoSignal(Device* device, ULONG ch) { return device->m_bNoSignal[ch]; }
  static ULONG Transport(const Device* device) { return device->m_nTransport; }
  static ULONG HwProcAmp(const Device* device) { return device->m_bHwProcAmp; }
  static ULONG LinkSpeed(const Device*) { return 5; }
  static ULONG LinkWidth(const Device*) { return 4; }
  static bool ClaimVideoSlot(Device* device, ULONG ch, ULONG slot) { return device->ClaimVideoSlot(ch, slot); }
  static bool VideoSlotAllocated(Device* device, ULONG ch, ULONG slot) { return device->VideoSlotAllocated(ch, slot); }
  static volatile LONG* PictureControl(Device* device, ULONG, ULONG id) {
    return id <= KSPROPERTY_VIDEOPROCAMP_SHARPNESS ? &device->picture[id] : nullptr;
  }
};

using Filter = forms::CVideoCaptureFilter<VideoFamily>;
using Pin = forms::CVideoCapturePin<VideoFamily>;

// A video connection format: the data format followed by its video info header.
struct Connection {
  KSDATAFORMAT format;
  KS_VIDEOINFOHEADER info;
};
// `compression` 0 is RGB at `bitCount`; the image size is the format's tight one.
Connection MakeConnection(LONG width, LONG height, ULONG compression, USHORT bitCount);

// One filter of the family opened on the test device, as the class driver holds it, with up to two pins: their
// class-driver records, their connection formats and the pin objects their Create would make. State changes run
// under the filter's control mutex as the class driver runs them.
class Rig {
 public:
  Rig();
  ~Rig();

  Device device;
  Filter* filter = nullptr;

  Pin* AddPin(ULONG id, const Connection& connection);
  Pin* PinOf(ULONG id) { return pins_[id].object; }
  PKSPIN KsPinOf(ULONG id) { return &pins_[id].record->ks.object; }
  // Steps pin `id` one state at a time from its state to `target`; the first failure is returned.
  NTSTATUS Step(ULONG id, KSSTATE target);
  // The SetDataFormat dispatch of pin `id` for `connection`, as a format change (an old format) of a pin whose
  // Create ran; under the control mutex.
  NTSTATUS ChangeFormat(ULONG id, const Connection& connection);
  // A processing pass of the filter, held inside until Release.
  void HoldPass();
  void ReleasePass();

 private:
  struct PinSlot {
    std::unique_ptr<platform::PinRecord> record;
    Connection connection{};
    Pin* object = nullptr;
  };
  platform::DeviceRecord deviceRecord_;
  std::unique_ptr<platform::FilterRecord> filterRecord_;
  KSCOMPONENTID componentId_{};
  KSFILTER_DESCRIPTOR descriptor_{};
  PinSlot pins_[2];
};

}  // namespace drain_family
