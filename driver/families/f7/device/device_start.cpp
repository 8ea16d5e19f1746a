// Start of a family-7 board: the resources of the start request (the last memory resource is the register window),
// the engine's stop check, identification, the pair buffers, the engine's start sequence and the eight filters.
#include "driver/families/f7/device/device.h"

namespace family7 {
namespace {

constexpr ULONG kStopSettleUs = 100;
constexpr ULONG kIdleSettleUs = 500;

}  // namespace

NTSTATUS Device::PnpStart(PIRP irp) {
  const NTSTATUS status = StartDevice(irp);
  // The class driver sends no stop after a failed start: what this start took is given back now.
  if (NT_SUCCESS(status))
    StoreShared(m_bBoardStopped, 0);
  else
    TearDown();
  return status;
}

NTSTATUS Device::StartDevice(PIRP irp) {
  irp->IoStatus.Status = STATUS_SUCCESS;
  // A board whose identity could not be read at Add would have its interrupts declined by the interrupt routine
  // once they are enabled, which on a level-triggered line never ends.
  if (m_wDeviceId != pci_ids::family7::kOctaLegacy) return STATUS_DEVICE_CONFIGURATION_ERROR;
  PCM_RESOURCE_LIST translated = IoGetCurrentIrpStackLocation(irp)->Parameters.StartDevice.AllocatedResourcesTranslated;
  if (translated == nullptr || translated->Count == 0) {
    DbgPrint("[ZR]Didn't get expected I/O resources\n");
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  NTSTATUS status = TakeStartResources(translated->List[0].PartialResourceList);
  if (!NT_SUCCESS(status)) return status;

  // Asked to go idle, the engine must read stopped at once: a board still running is not one this driver set up.
  WriteRegister(reg::kControl, reg::kControlIdleRequest);
  const ULONG control = ReadRegister(reg::kControl);
  if ((control & reg::kControlRunning) != 0) return STATUS_DEVICE_CONFIGURATION_ERROR;
  DbgPrint("[ZR]Start Device :: 0x4000 = 0x%x\n", control);
  DbgPrint("[ZR]Start Device :: Interrupt Lever =%d\n", KeGetCurrentIrql());

  GetHardWare();
  if (!NT_SUCCESS(AllocDmaBuffers())) return STATUS_UNSUCCESSFUL;
  EnterChannelControl();
  InitHardware(false);
  EnsurePollingThread();
  LeaveChannelControl();
  if (m_pKsDevice->Started) return STATUS_SUCCESS;  // the factories of the earlier start remain
  return CreateFilterFactories();
}

NTSTATUS Device::TakeStartResources(const CM_PARTIAL_RESOURCE_LIST& list) {
  DbgPrint("[ZR]Start Device :: resource complete nres =%d \n", list.Count);
  const CM_PARTIAL_RESOURCE_DESCRIPTOR* window = nullptr;
  bool interruptSeen = false;
  for (ULONG i = 0; i < list.Count; ++i) {
    const CM_PARTIAL_RESOURCE_DESCRIPTOR& d = list.PartialDescriptors[i];
    if (d.Type == CmResourceTypeInterrupt && !interruptSeen) {
      interruptSeen = true;
      const NTSTATUS status = ConnectInterrupt(d);
      if (!NT_SUCCESS(status)) return status;
    } else if (d.Type == CmResourceTypeMemory) {
      DbgPrint("[ZR]Resource Translated Memory: (%x) Length: (%d)\n", d.u.Memory.Start.LowPart, d.u.Memory.Length);
      window = &d;  // the last memory resource is the register window
    }
  }
  if (!interruptSeen || window == nullptr) {
    DbgPrint("[ZR]Didn't get expected I/O resources\n");
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  m_nRegistersLength = window->u.Memory.Length;
  m_pRegisters = static_cast<PUCHAR>(MmMapIoSpace(window->u.Memory.Start, m_nRegistersLength, MmNonCached));
  if (m_pRegisters == nullptr) {
    DbgPrint("[ZR]Unable to map memory block %I64X, length %X\n", 0ULL, m_nRegistersLength);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  m_bRegistersMapped = 1;
  DbgPrint("[ZR]map memory block %I64X, length %X\n", static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(m_pRegisters)),
           m_nRegistersLength);
  return STATUS_SUCCESS;
}

// A bus-master adapter with 32- and 64-bit addressing and no scatter/gather (the board is given contiguous pair
// buffers), then the interrupt with the Device as its context, synchronised at its own level. Until the register
// window is mapped the routine reads all ones and declines every interrupt.
NTSTATUS Device::ConnectInterrupt(const CM_PARTIAL_RESOURCE_DESCRIPTOR& interrupt) {
  const ULONG vector = interrupt.u.Interrupt.Vector;
  const ULONG level = interrupt.u.Interrupt.Level;
  DbgPrint("[ZR]Resource Interrupt Vector: (%x) Level: (%d)\n", vector, level);
  m_bInterruptShared = interrupt.ShareDisposition == CmResourceShareShared ? 1 : 0;

  DEVICE_DESCRIPTION description;
  RtlZeroMemory(&description, sizeof description);
  description.Version = 0;
  description.Master = TRUE;
  description.Dma32BitAddresses = TRUE;
  description.Dma64BitAddresses = TRUE;
  description.ScatterGather = FALSE;
  description.BusNumber = 0;
  description.DmaChannel = 0xFFFFFFFF;
  description.InterfaceType = PCIBus;
  description.DmaWidth = Width64Bits;
  description.DmaSpeed = Compatible;
  description.MaximumLength = 0xFFFFFFFF;
  description.DmaPort = 0;
  ULONG mapRegisters = 0;
  m_pDmaAdapter = IoGetDmaAdapter(m_pKsDevice->PhysicalDeviceObject, &description, &mapRegisters);
  if (m_pDmaAdapter == nullptr || mapRegisters == 0) {
    DbgPrint("[ZR]IoGetDmaAdapter Fail\n");
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  m_nMapRegisters = mapRegisters;

  const KIRQL irql = static_cast<KIRQL>(level);
  const KINTERRUPT_MODE mode = interrupt.Flags == CM_RESOURCE_INTERRUPT_LATCHED ? Latched : LevelSensitive;
  PKINTERRUPT connected = nullptr;
  const NTSTATUS status = IoConnectInterrupt(&connected, InterruptService, this, nullptr, vector, irql, irql, mode,
                                             m_bInterruptShared != 0, interrupt.u.Interrupt.Affinity, FALSE);
  if (!NT_SUCCESS(status)) {
    DbgPrint("[ZR]Didn't IoConnectInterrupt\n");
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  m_pInterrupt = connected;
  DbgPrint("[ZR]Resource Interrupt Vector: (%x) Level: (%d)\n", vector, level);
  return STATUS_SUCCESS;
}

// Identification: the board index and transport from REG_HW_VERSION, the engine held idle, eight channels, and every
// channel's frames cut as 1280 x 720 until its input is taken. The stored inputs go back to what Add left, so that
// the first poll takes each board input again and cuts its frames for it: an input kept from before a stop would
// never differ, and its frames would stay cut at the 1280 x 720 split, which a smaller frame does not even reach.
// The engine restarts its frames at the lengths programmed now, so no wait for a second part outlives the start.
void Device::GetHardWare() {
  const ULONG version = ReadRegister(reg::kHwVersion);
  m_nBoardIndex = reg::BoardIndexOf(version);
  m_nTransport = reg::TransportOf(version);
  DbgPrint("[ZR]SYS Version%d  YV12 =%d -index[%d]\n", reg::HwVersionOf(version), m_nTransport, m_nBoardIndex);
  WriteRegister(reg::kControl, reg::kControlStop);
  BusyWaitUs(kStopSettleUs);
  WriteRegister(reg::kControl, reg::kControlIdleRequest);
  BusyWaitUs(kIdleSettleUs);
  m_nVideoChannels = kMaxVideoChannels;
  m_nDmaBlocks = Description::kDmaBlocks;
  m_nDmaBlockSize = Description::kDmaBlockSize;
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    forms::ForgetStoredInput(m_bNoSignal[ch], m_ChannelFormat[ch]);
    SetFrameSplit(ch, 1280, 720);
    m_bAwaitSecondPart[ch] = 0;
    m_bFirstPartSeen[ch] = 0;
  }
}

ULONG Device::InterruptEnableMask() const { return reg::kInterruptEnableAll; }

// A forced run (the engine was found stopped) keeps the channels' enable bits; the first one at start clears them.
// The caller holds the channel-control gate.
void Device::InitHardware(bool forced) {
  if (LoadShared(m_bHardwareInitialized) && !forced) return;
  ProgramDmaAddresses();
  if (!forced) {
    for (ULONG ch = 0; ch < m_nVideoChannels; ++ch) {
      StoreShared(m_bVideoRunning[ch], 0);
      UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
    }
  }
  RunStartSequence();
}

// The board's start sequence, each write followed by a barrier, with no delay between the reset's release and run.
void Device::RunStartSequence() {
  WriteRegister(reg::kIntEnable, reg::kInterruptEnableAll);
  WriteRegister(reg::kVideoEnable, reg::kStartVideoEnable);
  WriteRegister(reg::kAudioEnable, reg::kStartAudioEnable);
  WriteRegister(reg::kEngineSetupA, 0);
  WriteRegister(reg::kEngineSetupB, 0);
  WriteRegister(reg::kEngineHold, 0);
  WriteRegister(reg::kHwVersion, reg::kStartVersionCommand);
  WriteRegister(reg::kControl, reg::kControlResetRelease);
  WriteRegister(reg::kControl, reg::kControlRun);
  StoreShared(m_bHardwareInitialized, 1);
}

}  // namespace family7
