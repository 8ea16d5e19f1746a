// A small board family for testing the video forms without a board: a device of two video channels and four
// client slots each that records the channel starts and stops the forms ask for, and its description.
#pragma once

#include <utility>
#include <vector>

#include "driver/common/kernel.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_work_frames.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/ks/capture_channel_info.h"

#include <ksmedia.h>

namespace two_channel {

constexpr ULONG kChannels = 2;
constexpr ULONG kSlots = 4;
// One past the last slot: it means "none" and must not be used as an index.
constexpr ULONG kNoSlot = kSlots;

// A slot is free only while both its flags are 0. ClaimVideoSlot sets Reserved, AllocVideoBuffer
// swaps that for Allocated, and RleaseVideoBuffer clears Allocated.
struct Slots {
  KEVENT Events[kSlots];
  ULONG Allocated[kSlots];
  ULONG Reserved[kSlots];
};

struct Format {
  ULONG InputWidth;
  ULONG InputHeight;
  ULONG OutputWidth;
  ULONG OutputHeight;
  ULONG OutputRate;
  ULONG Hdcp;
};

enum class Call { Start, Stop };

// Stands in for the board: the arrays are indexed by channel, then by slot where there is one, and
// locks[ch][slot] guards that slot's two flags. Starting a channel touches no hardware and only
// adds to `calls`.
struct Device {
  Device();

  // The board never counts as lost, and marking it lost changes nothing, so ReportDeviceLost has
  // no effect in this family.
  bool IsLost() const { return false; }
  void MarkDeviceLost() {}
  void StartVideoChannel(ULONG ch) { calls.emplace_back(Call::Start, ch); }
  void StopVideoChannel(ULONG ch) { calls.emplace_back(Call::Stop, ch); }
  // The slot's buffers: here only the flag that the forms read.
  LONG AllocVideoBuffer(ULONG ch, ULONG slot);
  void RleaseVideoBuffer(ULONG ch, ULONG slot);

  Slots slots[kChannels]{};
  KSPIN_LOCK locks[kChannels][kSlots]{};
  Format formats[kChannels]{};
  volatile LONG noSignal[kChannels]{};
  // One value per picture property, indexed by its ID, from brightness (0) to sharpness (4).
  volatile LONG picture[kChannels][5]{};
  // The channel starts and stops in the order the forms asked for them.
  std::vector<std::pair<Call, ULONG>> calls;
};

struct VideoFamily;
// Declared ahead of VideoFamily because its members take the addresses of both functions.
LONG FillNothingNew(forms::CVideoCapturePin<VideoFamily>* pin, ULONG channel, PUCHAR destination, LONG width,
                    LONG height, ULONG imageSize, LONG pitch);
bool NoInput(const forms::CVideoCaptureFilter<VideoFamily>* filter, CaptureChannelInfo* answer);

// A single zeroed range, enough for the forms to compile and link against. kVideoRangeCount has to
// agree with the length of kRanges.
inline constinit KS_DATARANGE_VIDEO kRange{};
inline constinit PKSDATARANGE kRanges[] = {&kRange.DataRange};

// The description the forms are compiled against: constants, helper types and hooks, all static,
// with the device passed in by the caller.
struct VideoFamily {
  using Device = two_channel::Device;

  static constexpr ULONG kMaxVideoChannels = kChannels;
  static constexpr ULONG kSlotsPerChannel = kSlots;
  // The qualifier is needed: inside the struct a plain kNoSlot would name the member being
  // defined.
  static constexpr ULONG kNoSlot = two_channel::kNoSlot;
  static constexpr ULONG kVideoPinCount = 2;
  static constexpr ULONG kVideoRangeCount = 1;
  static constexpr PKSDATARANGE* kDataRanges = kRanges;
  using WorkFrames = forms::ReferenceWorkFrames<64 * 16 * 2>;
  using AreaScaleState = imaging::AreaScaleState;
  using PinStates = forms::ReferencePinStates;
  using FilterExtras = forms::NoFilterExtras;

  // The six tags differ only in their top byte, 0x31 to 0x36, so each use can be told apart in the
  // pool.
  static constexpr ULONG kFilterContextTag = 0x31747354;  // "Tst1"
  static constexpr ULONG kDescriptorEditTag = 0x32747354;
  static constexpr ULONG kPinTag = 0x33747354;
  static constexpr ULONG kPinDescriptorTag = 0x34747354;
  static constexpr ULONG kPinFormatTag = 0x35747354;
  static constexpr ULONG kPinBufferTag = 0x36747354;

  static constexpr char kLogAcquired[] = "acquired [%d] %u %ld %d %d\n";
  static constexpr char kLogAcquireFailed[] = "acquire failed %u %ld %d %d\n";
  static constexpr char kLogRefCountNegative[] = "negative %u %ld\n";
  static constexpr char kLogStopIgnored[] = "stop ignored %u %d %d %ld\n";
  static constexpr char kLogStopDrainTimeout[] = "stop drain timeout %u %ld %d %ld\n";
  static constexpr char kLogReleaseBegin[] = "release %u %ld %d\n";
  static constexpr char kLogReleaseEnd[] = "released %u %d\n";
  static constexpr char kLogFilterDrainTimeout[] = "filter drain timeout %ld\n";

  static constexpr auto FillVideoFrame = &FillNothingNew;
  static constexpr auto GetInputSignalInfo = &NoInput;
  static void ReportDeviceLost(Device* device) { device->MarkDeviceLost(); }

  // These hooks return references, so whatever the forms write through them lands in the device
  // itself, where a test can read or preset it.
  static Slots& VideoSlotsOf(Device* device, ULONG ch) { return device->slots[ch]; }
  static Format& ChannelFormatOf(Device* device, ULONG ch) { return device->formats[ch]; }
  static volatile LONG& NoSignal(Device* device, ULONG ch) { return device->noSignal[ch]; }
  static ULONG HwProcAmp(const Device*) { return 1; }
  static ULONG LinkSpeed(const Device*) { return 5; }
  static ULONG LinkWidth(const Device*) { return 4; }
  static bool ClaimVideoSlot(Device* device, ULONG ch, ULONG slot);
  static bool VideoSlotAllocated(Device* device, ULONG ch, ULONG slot);
  // The range check keeps the index within the five values: ID 4 gives the last one, and ID 5
  // gives null, which tells the caller the property isn't held here.
  static volatile LONG* PictureControl(Device* device, ULONG ch, ULONG id) {
    return id <= KSPROPERTY_VIDEOPROCAMP_SHARPNESS ? &device->picture[ch][id] : nullptr;
  }
};

}  // namespace two_channel
