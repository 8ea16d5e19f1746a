// Starting and stopping a family-7 video channel for its filters. One gate per board serialises them with each other
// and with start, stop and power: the enable bits' read-modify-writes, the armed flags and the polling thread's start
// and stop are never interleaved.
#include "driver/families/f7/device/device.h"

namespace family7 {
namespace {

constexpr ULONG kStopHandshakePolls = 2000;  // of 50 us each: at most 100 ms without an interrupt of the channel
constexpr ULONG kStopHandshakePollUs = 50;

}  // namespace

void Device::EnterChannelControl() {
  KeWaitForSingleObject(&m_ChannelControlGate, Executive, KernelMode, FALSE, nullptr);
}

void Device::LeaveChannelControl() { KeSetEvent(&m_ChannelControlGate, IO_NO_INCREMENT, FALSE); }

// The polling thread runs from the board's start to its stop; one that could not be created at start is tried
// again at each channel start. The caller holds the gate.
void Device::EnsurePollingThread() {
  if (LoadShared(m_bThreadStarted)) return;
  if (NT_SUCCESS(StartKSThread()))
    StoreShared(m_bThreadStarted, 1);
  else
    DbgPrint("StartKSThread fail");
}

// A channel that runs already only gets its enable bit back if the board lost it; a new one is armed. A board between
// stop and start is left alone.
void Device::StartVideoChannel(ULONG ch) {
  EnterChannelControl();
  if (m_pRegisters != nullptr) {
    if ((ReadRegister(reg::kControl) & reg::kControlRunning) == 0) InitHardware(true);
    const bool enabled = (ReadRegister(reg::kVideoEnable) & (1u << ch)) != 0;
    EnsurePollingThread();
    if (!LoadShared(m_bVideoRunning[ch])) {
      StoreShared(m_bVideoArmed[ch], 1);
      StoreShared(m_bVideoStopAck[ch], 0);
    }
    if (!LoadShared(m_bVideoRunning[ch]) || !enabled) {
      StoreShared(m_bVideoRunning[ch], 1);
      UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
    }
  }
  LeaveChannelControl();
}

// The channel is disarmed and its DPC given the chance to answer the stop (it does at the channel's next part) before
// the channel's enable bit is cleared.
void Device::StopVideoChannel(ULONG ch) {
  EnterChannelControl();
  if (LoadShared(m_bVideoArmed[ch])) {
    StoreShared(m_bVideoArmed[ch], 0);
    StoreShared(m_bVideoStopAck[ch], 1);
    for (ULONG poll = 0; poll < kStopHandshakePolls && LoadShared(m_bVideoStopAck[ch]) != 0; ++poll)
      BusyWaitUs(kStopHandshakePollUs);
    StoreShared(m_bVideoRunning[ch], 0);
    UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
  }
  LeaveChannelControl();
}

}  // namespace family7
