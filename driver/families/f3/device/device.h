// Board family 3's per-board context and the operations of its device side: one or four standard-definition video
// inputs, each frame landing in two parts with a sequence number, embedded audio on the one-input model, on the
// second-generation life cycle.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f3/device/description.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/two_part_board.h"
#include "driver/forms/device/two_part_delivery.h"

namespace family3 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kAudioChannels = Description::kAudioChannels;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;
constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
constexpr ULONG kAudioChunkSize = Description::kAudioChunkSize;

using ChannelFormat = forms::ChannelFormat;
using FrameBufferState = forms::FrameBufferState;
using VideoSlots = forms::VideoSlots<Description>;
using AudioSlots = forms::AudioSlots<Description>;

// The board's interrupt routine, which the start resources connect; its context is the Device.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// The device forms and the second-generation life cycle over family 3's description (see SecondGenerationDevice),
// with its frame-part delivery from the two-part board's registers: one video input with embedded audio, or four
// without; no model has a line-in. The members below are family 3's own, with the hooks the forms call.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the stored input geometry:
// width, height per field, interlaced; valid while m_bNoSignal[ch] is 0), m_bNoSignal, m_bHwProcAmp, m_nTransport,
// the picture controls m_nContrast to m_nSharpness, m_FormatLock, the link facts m_nLinkWidth and m_nLinkSpeed, and
// MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::TwoPartDelivery<Description, Device>,
                forms::TwoPartBoard<Description, Device> {
  ULONG m_bHasAudio;  // 1 on the one-input model: its embedded audio is audio channel 0

  // Identification's hook (GetHardWare is the part board's): the counts of the model and what its version adds.
  void SetChannelCounts();

  // The capture engine's view of family 3 (the forms' hook): the interrupt sources the board raises.
  ULONG InterruptEnableMask();

  // The polling checks' view: the family's input rule on a w x h input (lines per field when interlaced).
  forms::InputVerdict InputVerdictOf(ULONG width, ULONG height, ULONG interlaced);

  // Add's hook: what channel ch starts with beyond the shared defaults (its frames cut as a 720 x 480 frame).
  void OnAddChannel(ULONG ch);
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family3
