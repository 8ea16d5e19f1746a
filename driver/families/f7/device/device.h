// Board family 7's per-board context and the operations of its device side: an older-generation board with eight
// video inputs up to 1920 x 1080 and no audio, each frame landing in two parts in its channel's half of a pair buffer
// and copied into the clients' slots in the channel's DPC; its own start-up and teardown, and the polling thread that
// follows its inputs.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/performance_counter.h"
#include "driver/common/pool_object.h"
#include "driver/common/pci_ids.h"
#include "driver/common/shared_word.h"
#include "driver/families/f7/device/description.h"
#include "driver/families/f7/device/registers.h"
#include "driver/forms/device/channel_pair_dma.h"
#include "driver/forms/device/channel_work.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/filter_factories.h"
#include "driver/forms/device/pcie_link.h"
#include "driver/forms/device/picture_controls.h"

namespace family7 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;

using ChannelFormat = forms::ChannelFormat;
using VideoSlots = forms::VideoSlots<Description>;

// The family's Device, in non-paged pool and zeroed by its construction: the video client slots and channel work, the
// filter factories, the channel-pair DMA memory (programmed pair by pair), the link report and the picture controls
// from the shared forms; the rest is the older generation's own. The registers are read and written directly: there is no loss state, and a board that reads all
// ones is never taken as gone.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel ch holds the input geometry: width,
// lines per field, interlaced; written only by SetInputFormat, under the channel's format lock, and read twice around
// a barrier), m_bNoSignal, m_nTransport, the picture controls and m_bBoardStopped.
class Device final : public PoolObject,
                     public forms::VideoClientSlots<Description>,
                     public forms::VideoChannelWork<Description, Device>,
                     public forms::FilterFactories<Description, Device>,
                     public forms::ChannelPairDma<Description, Device>,
                     public forms::PcieLink<Device>,
                     public forms::PictureControls<Description> {
 public:
  // One pass of the polling thread over every input (input_monitor.cpp); returns 0.
  ULONG PollInputSignals();

  // Register access: all ones while no window is mapped, a write skipped then; every write followed by a full barrier.
  ULONG ReadRegister(ULONG offset);
  void WriteRegister(ULONG offset, ULONG value);
  // Sets or clears `bits` of an enable register; the caller holds the channel-control gate.
  void UpdateEnableBits(ULONG offset, ULONG bits, bool set);
  static void BusyWaitUs(ULONG microseconds) { ::BusyWaitUs(microseconds); }

  // The device callbacks (device_start.cpp, device_stop.cpp). A start that fails gives back everything it took: no
  // stop follows a failed start.
  NTSTATUS PnpStart(PIRP irp);
  void PnpStop();
  void PnpPowerSet(DEVICE_POWER_STATE to, DEVICE_POWER_STATE from);
  void InitHardware(bool forced);

  // Channel control (channel_control.cpp): a filter's stream start and stop; both take the channel-control gate.
  void StartVideoChannel(ULONG ch);
  void StopVideoChannel(ULONG ch);

  // The input monitor (input_monitor.cpp).
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced);
  ULONG CheckInputSignal(ULONG ch);

  // Delivery (frame_delivery.cpp): the DPC's copy of a landed part into the channel's client slots; 0 when the part
  // was taken, -1 otherwise.
  LONG DeliverVideoFrame(ULONG ch);

  // The channel-pair form's hooks.
  ULONG PartLengthOfBlock(ULONG ch) const { return m_nFirstPartLength[ch]; }
  ULONG InterruptEnableMask() const;

  PKSDEVICE m_pKsDevice;
  USHORT m_wVendorId;
  USHORT m_wDeviceId;  // from the PCI configuration space at Add; 0 when that read failed

  // The start resources.
  PDMA_ADAPTER m_pDmaAdapter;
  ULONG m_nMapRegisters;
  PKINTERRUPT m_pInterrupt;
  ULONG m_bInterruptShared;
  PUCHAR m_pRegisters;
  ULONG m_nRegistersLength;
  ULONG m_bRegistersMapped;
  KDPC m_VideoDpc[kMaxVideoChannels];

  // Identification.
  ULONG m_nBoardIndex;
  ULONG m_nTransport;  // 0 YUY2; any other value cuts frames at 12 bits a pixel, 1 is the 12-bit transport
  ULONG m_nVideoChannels;
  volatile LONG m_bHardwareInitialized;

  // Per video channel: the first part's length in bytes (REG_PART_LENGTH x 16), the delivery's state, the last input
  // check's result.
  ULONG m_nFirstPartLength[kMaxVideoChannels];
  ULONG m_bFirstPartSeen[kMaxVideoChannels];  // the current frame's first part was taken (DPC only)
  // A new part length was programmed: the frame in flight may have been cut at the old one, so no part is taken until
  // a second part has landed. Under the format lock.
  ULONG m_bAwaitSecondPart[kMaxVideoChannels];
  volatile LONG m_nLatchedPart[kMaxVideoChannels];  // bit 0 of REG_VIDEO_PART_STATUS as the interrupt latched it
  volatile LONG m_bNoSignal[kMaxVideoChannels];
  volatile LONG m_bBoardStopped;  // from a stop to the next start: no frame will land

  // The polling thread, which runs from the board's start to its stop.
  volatile LONG m_bThreadStarted;
  volatile LONG m_bThreadStopRequest;  // 1 while no thread runs
  HANDLE m_hThread;
  KEVENT m_ThreadExitEvent;

  // Held (at PASSIVE_LEVEL) around every channel start and stop, with the polling thread's start and stop they make,
  // and around the enable registers' changes of start, stop and power: a synchronization event, signalled when free.
  KEVENT m_ChannelControlGate;

  // Add's part on a zeroed Device: defaults, the DPCs and events, the board's PCI identity.
  void Initialize(PKSDEVICE ksDevice, FilterFactoryCreator createFilterFactories);

 private:
  NTSTATUS StartDevice(PIRP irp);
  NTSTATUS TakeStartResources(const CM_PARTIAL_RESOURCE_LIST& list);
  NTSTATUS ConnectInterrupt(const CM_PARTIAL_RESOURCE_DESCRIPTOR& interrupt);
  void TearDown();
  void GetHardWare();
  void SetFrameSplit(ULONG ch, ULONG width, ULONG height);
  void RunStartSequence();
  void QuiesceHardware();
  void WritePictureControls(ULONG ch);
  NTSTATUS StartKSThread();
  void StopKSThread();
  void EnterChannelControl();
  void LeaveChannelControl();
  void EnsurePollingThread();
  static void KSThread(PVOID context);
  static void VideoDpc(PKDPC dpc, PVOID deferredContext, PVOID channel, PVOID device);
};

// The board's interrupt routine, which the start resources connect; its context is the Device.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// Add: the Device as the KSDEVICE's Context, with the routine that creates the board's filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family7
