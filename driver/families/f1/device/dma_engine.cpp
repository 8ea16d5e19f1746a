// DMA memory, the board's address windows, the capture engine's reset-and-run sequence, and channel start and stop.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {
namespace {

constexpr ULONG kWindowBaseMask = 0xE0000000;  // 512 MiB-aligned window base
constexpr ULONG kWindowOffsetMask = 0x1FFFFFFF;
constexpr ULONG kLineInDeviceWindow = 0x20000000;  // the line-in area is reached through window 0
constexpr ULONG kStopHandshakePolls = 2000;        // of 50 us each
constexpr ULONG kStopHandshakePollUs = 50;

// The device address of a buffer inside DMA block `block`: the block's window plus the offset in it.
ULONG DeviceAddress(ULONG block, ULONG busLow) { return ((block + 1) << 29) + (busLow & kWindowOffsetMask); }

// Busy-waits until the work path clears the stop acknowledgement, or the polls run out.
void AwaitStopAck(Device* device, volatile LONG& stopAck) {
  for (ULONG poll = 0; poll < kStopHandshakePolls; ++poll) {
    device->BusyWaitUs(kStopHandshakePollUs);
    if (LoadShared(stopAck) == 0) return;
  }
}

}  // namespace

NTSTATUS Device::AllocDmaBuffers() {
  if (m_bDmaAllocated) FreeDmaBuffers();
  for (ULONG i = 0; i < m_nDmaBlocks; ++i) {
    PHYSICAL_ADDRESS bus{};
    PVOID block = m_pDmaAdapter != nullptr
                      ? m_pDmaAdapter->DmaOperations->AllocateCommonBuffer(m_pDmaAdapter, m_nDmaBlockSize, &bus, FALSE)
                      : nullptr;
    if (block == nullptr) {
      DbgPrint("m_pbyVideoBuffer[%d] mem Allocate Fail ************\n", i);
      m_bDmaAllocated = 1;
      FreeDmaBuffers();
      return STATUS_UNSUCCESSFUL;
    }
    m_pbyVideoBuffer[i] = static_cast<PUCHAR>(block);
    m_DmaBlockPhys[i] = bus;
    m_dwVideoBuffer[i] = bus.LowPart;
    m_dwVideoHighBuffer[i] = static_cast<ULONG>(bus.HighPart);

    m_pbyAudioBuffer[i] = m_pbyVideoBuffer[i] + m_nDmaBlockSize - kAudioAreaSize;
    m_AudioPhys[i].QuadPart = bus.QuadPart + m_nDmaBlockSize - kAudioAreaSize;
    m_dwAudioBuffer[i] = m_AudioPhys[i].LowPart;
    m_dwAudioHighBuffer[i] = static_cast<ULONG>(m_AudioPhys[i].HighPart);
    if (i == 0 && m_nLineIn > 0) {
      m_pbyAudioBuffer[kLineInIndex] = m_pbyVideoBuffer[0] + m_nDmaBlockSize - kLineInAreaSize;
      m_AudioPhys[kLineInIndex].QuadPart = bus.QuadPart + m_nDmaBlockSize - kLineInAreaSize;
      m_dwAudioBuffer[kLineInIndex] = m_AudioPhys[kLineInIndex].LowPart;
      m_dwAudioHighBuffer[kLineInIndex] = static_cast<ULONG>(m_AudioPhys[kLineInIndex].HighPart);
    }
  }
  m_bDmaAllocated = 1;
  return STATUS_SUCCESS;
}

void Device::FreeDmaBuffers() {
  if (!m_bDmaAllocated) return;
  for (ULONG i = 0; i < kDmaBlocks; ++i) {
    if (m_pbyVideoBuffer[i] == nullptr) continue;
    if (m_pDmaAdapter != nullptr)
      m_pDmaAdapter->DmaOperations->FreeCommonBuffer(m_pDmaAdapter, m_nDmaBlockSize, m_DmaBlockPhys[i],
                                                     m_pbyVideoBuffer[i], FALSE);
    m_pbyVideoBuffer[i] = nullptr;
    m_pbyAudioBuffer[i] = nullptr;
    if (i == 0) m_pbyAudioBuffer[kLineInIndex] = nullptr;
  }
  m_bDmaAllocated = 0;
}

void Device::ProgramDmaAddresses() {
  ULONG window = 0;
  for (ULONG i = 0; i < m_nDmaBlocks; ++i) {
    if (m_pbyVideoBuffer[i] != nullptr) {
      WriteRegister(reg::PhyAddrHigh(window), m_dwVideoHighBuffer[i]);
      WriteRegister(reg::PhyAddrLow(window), m_dwVideoBuffer[i] & kWindowBaseMask);
      ReadRegister(reg::PhyAddrHigh(window));  // read-backs only feed the loss detection
      ReadRegister(reg::PhyAddrLow(window));
      WriteRegister(reg::VideoDmaAddr(i), DeviceAddress(i, m_dwVideoBuffer[i]));
      WriteRegister(reg::PartLength(i), m_FrameSplit[i].FirstLength / 16);
      ReadRegister(reg::VideoDmaAddr(i));
      ReadRegister(reg::PartLength(i));
      ++window;
    }
    if (m_pbyAudioBuffer[i] != nullptr) {
      WriteRegister(reg::AudioDmaAddr(i), DeviceAddress(i, m_dwAudioBuffer[i]));
      ReadRegister(reg::AudioDmaAddr(i));
    }
    if (i == 0 && m_nLineIn > 0 && m_pbyAudioBuffer[kLineInIndex] != nullptr) {
      WriteRegister(reg::kLineInDmaAddr, kLineInDeviceWindow + (m_dwAudioBuffer[kLineInIndex] & kWindowOffsetMask));
      ReadRegister(reg::kLineInDmaAddr);
    }
  }
  WriteRegister(reg::kIntEnable, reg::InterruptEnableMask(m_nVideoChannels, m_nLineIn));
  ReportPcieLink();
}

void Device::InitHardware(bool forced) {
  if (LoadShared(m_bHardwareInitialized) && !forced) return;
  WriteRegister(reg::kControl, reg::kControlStop);
  ProgramDmaAddresses();
  if (!forced) {
    for (ULONG ch = 0; ch < m_nVideoChannels; ++ch) {
      for (ChannelFormat& format : m_ChannelFormat[ch]) {
        format.Full = 0;
        format.Reserved[2] = 0;
        format.Interlaced = 0;
        format.FormatCode = kFormatCodeYuy2;
      }
      StoreShared(m_nLatchedAudioHalf[ch], 0);
      m_nNoSignalTicks[ch] = 0;
      UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
      StoreShared(m_bVideoRunning[ch], 0);
      UpdateEnableBits(reg::kAudioEnable, 1u << ch, false);
      StoreShared(m_bAudioRunning[ch], 0);
      if (ch == 0 && m_nLineIn > 0) {
        StoreShared(m_nLatchedAudioHalf[kLineInIndex], 0);
        StoreShared(m_bAudioRunning[kLineInIndex], 0);
        UpdateEnableBits(reg::kAudioEnable, 1u << kLineInIndex, false);
      }
    }
  }
  WriteRegister(reg::kIntEnable, reg::InterruptEnableMask(m_nVideoChannels, m_nLineIn));
  // The reset restarts the board's frame numbering, and every frame after it begins at the part lengths just
  // programmed: no wait for a new split outlives it.
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) StoreShared(m_bAwaitNewSplit[ch], 0);
  WriteRegister(reg::kControl, reg::kControlResetAssert);
  BusyWaitUs(500);
  WriteRegister(reg::kControl, reg::kControlResetRelease);
  WriteRegister(reg::kControl, reg::kControlRun);
  StoreShared(m_bHardwareInitialized, 1);
}

void Device::EnsureHardwareRunning() {
  if ((ReadRegister(reg::kControl) & reg::kControlRunning) == 0) InitHardware(true);
}

// Channel start and stop run on applications' threads: each holds a rundown reference while it touches the board,
// so that teardown, which waits for the references before it drains the engine and unmaps the registers, never
// pulls the window from under it. Once teardown has begun a start does nothing and a stop only updates the flags.
void Device::StartVideoChannel(ULONG ch) {
  if (!ExAcquireRundownProtection(&m_RundownRef)) return;
  RefreshInputFormat(ch);
  if (LoadShared(m_bVideoRunning[ch])) {
    EnsureHardwareRunning();
    if ((ReadRegister(reg::kVideoEnable) & (1u << ch)) == 0) {
      UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
      StoreShared(m_bVideoRunning[ch], 1);
    }
  } else {
    EnsureHardwareRunning();
    for (ChannelFormat& format : m_ChannelFormat[ch]) {
      format.Full = 0;
      format.FormatCode = kFormatCodeYuy2;
    }
    StoreShared(m_bVideoStopAck[ch], 0);
    StoreShared(m_bVideoArmed[ch], 1);
    StoreShared(m_bVideoRunning[ch], 1);
    UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
  }
  ExReleaseRundownProtection(&m_RundownRef);
}

void Device::StopVideoChannel(ULONG ch) {
  if (!LoadShared(m_bVideoArmed[ch])) return;
  StoreShared(m_bVideoArmed[ch], 0);
  if (!ExAcquireRundownProtection(&m_RundownRef)) {
    StoreShared(m_bVideoRunning[ch], 0);
    return;
  }
  StoreShared(m_bVideoStopAck[ch], 1);
  AwaitStopAck(this, m_bVideoStopAck[ch]);
  StoreShared(m_bVideoRunning[ch], 0);
  UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
  ExReleaseRundownProtection(&m_RundownRef);
}

void Device::StartAudioChannel(ULONG a) {
  if (!ExAcquireRundownProtection(&m_RundownRef)) return;
  if (LoadShared(m_bAudioRunning[a])) {
    if ((ReadRegister(reg::kAudioEnable) & (1u << a)) == 0) {
      EnsureHardwareRunning();
      StoreShared(m_bAudioRunning[a], 1);
      UpdateEnableBits(reg::kAudioEnable, 1u << a, true);
    }
  } else {
    EnsureHardwareRunning();
    StoreShared(m_bAudioArmed[a], 1);
    StoreShared(m_bAudioStopAck[a], 0);
    StoreShared(m_nLatchedAudioHalf[a], 0);
    StoreShared(m_bAudioRunning[a], 1);
    UpdateEnableBits(reg::kAudioEnable, 1u << a, true);
  }
  ExReleaseRundownProtection(&m_RundownRef);
}

void Device::StopAudioChannel(ULONG a) {
  if (!LoadShared(m_bAudioArmed[a])) return;
  StoreShared(m_bAudioArmed[a], 0);
  StoreShared(m_nLatchedAudioHalf[a], 0);
  if (!ExAcquireRundownProtection(&m_RundownRef)) {
    StoreShared(m_bAudioRunning[a], 0);
    return;
  }
  StoreShared(m_bAudioStopAck[a], 1);
  AwaitStopAck(this, m_bAudioStopAck[a]);
  StoreShared(m_bAudioRunning[a], 0);
  UpdateEnableBits(reg::kAudioEnable, 1u << a, false);
  ExReleaseRundownProtection(&m_RundownRef);
}

void Device::EnterAudioChannelGate(ULONG a) {
  KeWaitForSingleObject(&m_AudioChannelGate[a], Executive, KernelMode, FALSE, nullptr);
}

void Device::LeaveAudioChannelGate(ULONG a) { KeSetEvent(&m_AudioChannelGate[a], IO_NO_INCREMENT, FALSE); }

}  // namespace family1
