// Board family 9's per-board context and the operations of its device side: four video inputs (two on the two-input
// model) up to 1920 x 1200 and no audio, each frame landing in two parts without a frame number in its channel's own
// block and delivered through the channel's work item, on the second-generation life cycle; and the board's control
// device interface, enabled from start to stop.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f9/device/control_interface.h"
#include "driver/families/f9/device/description.h"
#include "driver/forms/device/part_board.h"
#include "driver/forms/device/procamp_mirror.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/unpaired_part_delivery.h"

namespace family9 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;
constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;

using ChannelFormat = forms::ChannelFormat;
using FrameBufferState = forms::FrameBufferState;
using VideoSlots = forms::VideoSlots<Description>;

// The board's interrupt routine, which the start resources connect; its context is the Device.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// The device forms and the second-generation life cycle over family 9's description (see SecondGenerationDevice): a
// DMA block per channel, the unpaired part delivery from it through the channel's work item (UnpairedPartDelivery,
// PartBoard), the picture controls mirrored into REG_PROCAMP (ProcampMirror), and the control device interface
// (ControlInterface). The members below are family 9's hooks the forms call. The Device has no virtual table.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the stored input geometry:
// width, height per field, interlaced; valid while m_bNoSignal[ch] is 0), m_bNoSignal, m_nVideoChannels,
// m_nTransport, the picture controls (which the frame fill applies in software whatever the board does with them),
// m_FormatLock, the link facts, and MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::UnpairedPartDelivery<Description, Device>,
                forms::PartBoard<Description, Device>,
                forms::ProcampMirror<Device>,
                ControlInterface {
  // Add's hooks (device_add.cpp): what channel ch starts with beyond the shared defaults, and the release of the
  // control interface when the context goes without a stop having released it.
  void OnAddChannel(ULONG ch);
  void OnContextFree() { DisableControlInterface(); }

  // Start (device_start.cpp): the shared start; a start that fails takes the control interface down again.
  NTSTATUS StartDevice(PIRP irp);
  // The start's step once the board is identified: the control interface registered and enabled. A failure is
  // logged and leaves the interface off; the board starts all the same.
  void OnBoardIdentified();

  // Identification's hook (GetHardWare is the part board's): the block size and the counts by model.
  void SetChannelCounts();

  // The capture engine's view of family 9: the interrupt sources its start enables.
  ULONG InterruptEnableMask() const;

  // The polling checks' view (input_rule.cpp): the inputs a channel takes (lines per field when interlaced).
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);

  // The stop's first step, before the board is quiesced.
  void OnStopBegins() { DisableControlInterface(); }
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family9
