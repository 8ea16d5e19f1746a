// Board family 5's per-board context and the operations of its device side: four video inputs up to 4096 x 2560,
// each frame landing in two parts without a frame number, each input with its embedded audio, on the
// second-generation life cycle; and the detected input format each channel publishes.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f5/device/description.h"
#include "driver/forms/device/part_board.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/unpaired_part_delivery.h"

namespace family5 {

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

// The device forms and the second-generation life cycle over family 5's description (see SecondGenerationDevice),
// with the unpaired part delivery from the channel's own block (see UnpairedPartDelivery and PartBoard): four video
// inputs, audio channel a the embedded audio of video channel a, no line-in. The members below are family 5's own,
// with the hooks the forms call.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the stored input geometry:
// width, height per field, interlaced; valid while m_bNoSignal[ch] is 0), m_bNoSignal, m_bHwProcAmp, m_nTransport,
// the picture controls, m_FormatLock, the link facts, DetectedFormat(ch), and MarkAbnormalExit() where a pin finds
// the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::UnpairedPartDelivery<Description, Device>,
                forms::PartBoard<Description, Device> {
  // Per video channel the detected input format (see detected_format.h): 0 from Add until the polling thread's first
  // check, then what the last check found; not cleared when the thread stops. The polling thread is its one writer
  // (an interlocked exchange); readers at PASSIVE_LEVEL read it through DetectedFormat, without a lock.
  volatile LONG m_dwDetectedFormat[kMaxVideoChannels];

  ULONG DetectedFormat(ULONG ch) {
    return static_cast<ULONG>(InterlockedCompareExchange(&m_dwDetectedFormat[ch], 0, 0));
  }

  // Identification's hook (GetHardWare is the part board's): the block size, the count and what the version adds.
  void SetChannelCounts();

  // The capture engine's view of family 5 (the forms' hook): the interrupt sources the board raises.
  ULONG InterruptEnableMask();

  // The polling checks' view: the family's input rule on a w x h input (lines per field when interlaced), the
  // detected format published from every check the board answers, and the check of a board without extended status.
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);
  void PublishInputStatus(ULONG ch, ULONG status);
  bool BasicInputCheck(ULONG ch, ChannelFormat& current);

  // Add's hook: what channel ch starts with beyond the shared defaults (its frames cut as a 1920 x 1080 frame).
  void OnAddChannel(ULONG ch);
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family5
