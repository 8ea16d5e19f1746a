// Stop and power of a family-7 board: the teardown (also of a start that failed), the engine's quiesce, and the way
// back from D3.
#include "driver/families/f7/device/device.h"
#include "driver/forms/device/engine_idle.h"

namespace family7 {
namespace {

constexpr ULONG kQuiesceSettleUs = 3000;

}  // namespace

void Device::PnpStop() { TearDown(); }

// Every resource a start takes, given back in an order that keeps each in use out of freed memory: the factories,
// the polling thread and the engine first (no channel start or stop meanwhile), then the interrupt, the DPCs it
// queued, the pair buffers, the window and the adapter. Safe to run twice and on a partial start. The engine counts
// as uninitialised afterwards whatever the quiesce found, so the next start programs its new pair buffers.
void Device::TearDown() {
  KsAcquireDevice(m_pKsDevice);
  FreeFilterFactories();
  KsReleaseDevice(m_pKsDevice);
  EnterChannelControl();
  StopKSThread();
  QuiesceHardware();
  StoreShared(m_bHardwareInitialized, 0);
  LeaveChannelControl();
  if (m_pInterrupt != nullptr) {
    IoDisconnectInterrupt(m_pInterrupt);
    m_pInterrupt = nullptr;
  }
  KeFlushQueuedDpcs();
  FreeDmaBuffers();
  if (m_pRegisters != nullptr) {
    MmUnmapIoSpace(m_pRegisters, m_nRegistersLength);
    m_pRegisters = nullptr;
  }
  m_bRegistersMapped = 0;
  if (m_pDmaAdapter != nullptr) {
    m_pDmaAdapter->DmaOperations->PutDmaAdapter(m_pDmaAdapter);
    m_pDmaAdapter = nullptr;
  }
  // The filters' pacing is woken to find the board stopped and give their applications' queued reads back.
  StoreShared(m_bBoardStopped, 1);
  WakeAllVideoClients();
}

// The board's stop sequence, then the idle handshake, and every channel disarmed and switched off.
void Device::QuiesceHardware() {
  if (m_pRegisters == nullptr || ReadRegister(reg::kControl) == reg::kAllOnes) return;
  WriteRegister(reg::kHwVersion, reg::kStopVersionCommand);
  WriteRegister(reg::kEngineHold, reg::kEngineHoldOn);
  WriteRegister(reg::kIntEnable, 0);
  forms::RunIdleHandshake(*this, true);
  BusyWaitUs(kQuiesceSettleUs);
  StoreShared(m_bHardwareInitialized, 0);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    StoreShared(m_bVideoArmed[ch], 0);
    StoreShared(m_bVideoRunning[ch], 0);
    UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
    UpdateEnableBits(reg::kAudioEnable, 1u << ch, false);
  }
}

// Only a way back to D0 does anything: an engine found stopped is started again with its channels' states kept, and
// a running channel whose enable bit the board lost gets it back. A board may lose them in D1 and D2 as in D3.
void Device::PnpPowerSet(DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
  if (to != PowerDeviceD0 || from == PowerDeviceD0) return;
  EnterChannelControl();
  if (m_pRegisters != nullptr) {
    if ((ReadRegister(reg::kControl) & reg::kControlRunning) == 0) InitHardware(true);
    for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
      if (LoadShared(m_bVideoRunning[ch]) && (ReadRegister(reg::kVideoEnable) & (1u << ch)) == 0)
        UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
    }
  }
  LeaveChannelControl();
}

}  // namespace family7
