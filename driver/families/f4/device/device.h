// Board family 4's per-board context and the operations of its device side: two video inputs, each frame landing in
// two parts with a sequence number in two DMA blocks of its own, each input's embedded audio, on the
// second-generation life cycle.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f4/device/description.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/two_part_board.h"
#include "driver/forms/device/two_part_delivery.h"

namespace family4 {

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

// The device forms and the second-generation life cycle over family 4's description (see SecondGenerationDevice),
// with the frame-part delivery of the two-part board's registers. The members below are family 4's own, with the
// hooks the forms call.
//
// What the video side reads: m_VideoSlots (per ring entry the first part in Buffers, the second in
// SecondPartBuffers, the lengths each part copied in PartLengths, the geometry in States), m_ChannelFormat (record 0
// of channel ch holds the stored input geometry: width, height per field, interlaced; valid while m_bNoSignal[ch] is
// 0), m_bNoSignal, m_bHwProcAmp, m_nTransport, the picture controls m_nContrast to m_nSharpness, m_FormatLock, and
// MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::TwoPartDelivery<Description, Device>,
                forms::TwoPartBoard<Description, Device> {
  // Identification's hook (GetHardWare is the part board's): the block size, the counts and what the version adds.
  void SetChannelCounts();

  // The capture engine's view of family 4 (the forms' hook): the interrupt sources the board raises.
  ULONG InterruptEnableMask();

  // The polling checks' view: the family's input rule on a w x h input (lines per field when interlaced).
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);

  // Where the parts land, in place of the two-part board's one block per channel: channel ch's first part at the
  // start of block 2ch, its second at the start of block 2ch + 1, each block given its own part's length. Null
  // without a block.
  PUCHAR PartSource(ULONG ch, bool firstPart);
  ULONG PartLengthOfBlock(ULONG block);
  // The lengths of both of channel ch's parts, from its split, into the board: REG_PART_LENGTH of blocks 2ch and
  // 2ch + 1 (the board cuts at the first; the second is kept in step with it).
  void ProgramPartLength(ULONG ch, ULONG firstLength);

  // Add's hook: Add makes no split (identification does).
  void OnAddChannel(ULONG ch);
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family4
