// Board family 6's per-board context and the operations of its device side: eight video inputs up to 1920 x 1200,
// each frame landing in two parts without a frame number in its channel's half of a pair buffer and delivered in the
// channel's DPC, each input with its embedded audio, on the second-generation life cycle.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/description.h"
#include "driver/forms/device/part_board.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/unpaired_part_delivery.h"

namespace family6 {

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

// The device forms and the second-generation life cycle over family 6's description (see SecondGenerationDevice):
// channel-pair DMA memory, and the unpaired part delivery from the channel's area run in the channel's DPC under its
// format lock (see UnpairedPartDelivery and PartBoard): eight video inputs, audio channel a the embedded audio of
// video channel a, no line-in. The members below are family 6's hooks the forms call.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the stored input geometry:
// width, height per field, interlaced, valid while m_bNoSignal[ch] is 0, idle channels included; and the output the
// pin published: OutputWidth, OutputHeight, OutputRate), m_bNoSignal, m_bHwProcAmp (always 0: the pins adjust the
// picture in software), m_nTransport, the picture controls, m_FormatLock (which a delivery holds throughout), the
// link facts, and MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::UnpairedPartDelivery<Description, Device>,
                forms::PartBoard<Description, Device> {
  // Identification's hook (GetHardWare is the part board's): the area size, the counts and what the version adds.
  void SetChannelCounts();

  // The capture engine's view of family 6 (the forms' hook): the interrupt sources the board raises.
  ULONG InterruptEnableMask();

  // The polling checks' view: the family's input rule on a w x h input (lines per field when interlaced), and whether
  // a check brings the board's output format in step with the pin's and reads the HDCP state: only while the channel
  // runs, so that an idle channel's input is still checked and taken.
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);
  bool KeepsOutputInStep(ULONG ch);

  // Add's hook: what channel ch starts with beyond the shared defaults (its frames cut as a 1920 x 1080 frame).
  void OnAddChannel(ULONG ch);
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family6
