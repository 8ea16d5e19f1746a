// The polling thread's work: every 50 ms one pass per video channel over every input, the no-signal flags, the wake-
// ups of the clients of a channel without signal, and the settling delay before a changed input is taken.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// The family's Device derives from this form and from ClientSlots<Desc>, and gives it:
// - m_bHardwareInitialized, m_nVideoChannels, m_bVideoRunning[ch] and IsLost();
// - LONG CheckInputSignal(ch): 1 while the channel has no usable input, 0 when it has; the family's input rule;
// - SetInputFormat(ch, width, height, interlaced): takes a changed input geometry.
template <ClientSlotPlan Desc, class Device>
struct InputMonitor {
  volatile LONG m_bNoSignal[Desc::kMaxVideoChannels];
  ULONG m_nNoSignalTicks[Desc::kMaxVideoChannels];  // polls since the clients of the channel were last woken
  ULONG m_bThreadStarted;
  volatile LONG m_bThreadStopRequest;  // 1 from Add until the thread is started, and again to stop it
  HANDLE m_hThread;
  KEVENT m_ThreadExitEvent;

  // The thread's loop, until a stop is requested: each pass polls every input once per video channel.
  void RunPollingLoop() {
    Device& device = self();
    while (LoadShared(m_bThreadStopRequest) == 0) {
      if (LoadShared(device.m_bHardwareInitialized)) {
        for (ULONG pass = 0; pass < device.m_nVideoChannels; ++pass) PollInputSignals();
      }
      Sleep100ns(kPollInterval);
    }
  }

  void PollInputSignals() {
    Device& device = self();
    if (device.IsLost()) return;
    for (ULONG ch = 0; ch < device.m_nVideoChannels; ++ch) {
      const LONG noSignal = device.CheckInputSignal(ch);
      StoreShared(m_bNoSignal[ch], noSignal);
      if (!noSignal || !LoadShared(device.m_bVideoRunning[ch])) continue;
      // Wake every client of the channel on each 11th poll, so that all of them draw their message frames.
      if (++m_nNoSignalTicks[ch] < kNoSignalWakeEvery) continue;
      m_nNoSignalTicks[ch] = 0;
      device.WakeVideoClients(ch);
    }
  }

  // A changed input: the channel shows no signal while the input settles, then takes the new geometry. Returns 1,
  // the no-signal result of this poll.
  LONG SettleAndSetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    StoreShared(m_bNoSignal[ch], 1);
    Sleep100ns(kSettleDelay);
    self().SetInputFormat(ch, width, height, interlaced);
    return 1;
  }

 private:
  static constexpr LONGLONG kPollInterval = -500000;  // 50 ms, relative, in 100 ns units
  static constexpr LONGLONG kSettleDelay = -1000000;  // 100 ms for a changed input to settle
  static constexpr ULONG kNoSignalWakeEvery = 11;     // polls of a channel without signal between client wake-ups

  Device& self() { return static_cast<Device&>(*this); }

  static void Sleep100ns(LONGLONG relative) {
    LARGE_INTEGER interval;
    interval.QuadPart = relative;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
  }
};

}  // namespace forms
