// Board family 8's per-board context and the operations of its device side: eight video inputs up to 1920 x 1080 and
// no audio, each frame landing in two numbered parts in its channel's half of a pair buffer and delivered through the
// channel's work item with a four-line margin at the part boundary, on the second-generation life cycle with an
// ordered, logged stop.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f8/device/description.h"
#include "driver/forms/device/procamp_mirror.h"
#include "driver/forms/device/second_generation_device.h"
#include "driver/forms/device/two_part_board.h"
#include "driver/forms/device/two_part_delivery.h"

namespace family8 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;
constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;

using ChannelFormat = forms::ChannelFormat;
using FrameBufferState = forms::FrameBufferState;
using VideoSlots = forms::VideoSlots<Description>;

// The board's interrupt routine, which the start resources connect; its context is the Device.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// The device forms and the second-generation life cycle over family 8's description (see SecondGenerationDevice):
// channel-pair DMA memory, the numbered two-part delivery (TwoPartDelivery, TwoPartBoard) cut at whole lines, the
// closable work items (ClosableWorkItems) and the picture controls mirrored into REG_PROCAMP (ProcampMirror). The
// members below are family 8's own, with the hooks the forms call. The Device has no virtual table: the polling
// thread calls PollInputSignals through the life cycle's template.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the stored input geometry:
// width, height per field, interlaced; valid while m_bNoSignal[ch] is 0), m_bNoSignal, m_nTransport, the picture
// controls (which the frame fill applies in software whatever the board does with them), m_FormatLock, the link
// facts, and MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService>,
                forms::TwoPartDelivery<Description, Device>,
                forms::TwoPartBoard<Description, Device>,
                forms::ProcampMirror<Device> {
  // Add's hook: what channel ch starts with beyond the shared defaults (device_add.cpp).
  void OnAddChannel(ULONG ch);

  // Start (device_start.cpp): opens the work-item queue, then the shared start.
  NTSTATUS StartDevice(PIRP irp);

  // Identification's hook (GetHardWare is the part board's): the area size and the counts.
  void SetChannelCounts();

  // The frames of every transport but YUY2 are cut by the 12-bit rule.
  ULONG SplitTransport() const { return m_nTransport != 0 ? 1 : 0; }

  // The capture engine's view of family 8: the interrupt sources its start enables.
  ULONG InterruptEnableMask() const;

  // The polling checks' view (input_rules.cpp): the inputs a check takes (lines per field when interlaced), and the
  // narrower set a channel start takes. One pass of the polling thread: nothing once the engine is stopped.
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);
  bool AcceptsInputAtStart(ULONG width, ULONG height, ULONG interlaced);
  void PollInputSignals();

  // The delivery's cut (frame_delivery.cpp): the first part stops four lines short of the board's part boundary and
  // the second part starts there, both at whole lines; false for a geometry that gives no such cut.
  bool CutPart(ULONG ch, bool firstPart, ULONG width, ULONG height, ULONG lineBytes, ULONG firstLength,
               forms::PartCut& cut);

  // The ordered stop (device_stop.cpp), and the register window's unmapping, which any number of calls may ask for.
  void PnpStop();
  void UnmapBar();
  // The life cycle's release of the register window, on the polling thread's teardown of a vanished board.
  void UnmapRegisters() { UnmapBar(); }
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family8
