// The capture engine's reset-and-run sequence, its restart when it is found stopped, and the start and stop of video
// and audio channels with the stop handshake the channel's work path answers.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/channel_format.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// What the family's description gives the engine control beyond the slots: on a board with audio channels, the audio
// channel of the line-in.
template <class Desc>
concept LineInPlan = ClientSlotPlan<Desc> && requires { ULONG{Desc::kLineInIndex}; } &&
                     Desc::kLineInIndex < Desc::kAudioChannels;

template <class Desc>
concept EngineControlPlan = VideoSlotPlan<Desc> && (!HasAudioChannels<Desc>() || LineInPlan<Desc>);

// Per audio channel, a lock held (at PASSIVE_LEVEL) from an audio filter's decision to stop the channel to the end
// of the stop, and around a filter's start of it: a start that ran inside another filter's stop would find the
// channel still running, return, and be switched off by that stop. A synchronization event, signalled when free. A
// board without audio channels has none.
template <class Desc, bool = HasAudioChannels<Desc>()>
struct AudioChannelGates {
  KEVENT m_AudioChannelGate[Desc::kAudioChannels];
};

template <class Desc>
struct AudioChannelGates<Desc, false> {};

// The family's Device derives from this form and from BoardAccess<Device>, a DMA layout (DmaLayoutOf<Desc, Device>),
// InputMonitor<Desc, Device> and the slots and channel work of CaptureChannels<Desc, Device> (with audio channels:
// ClientSlots<Desc>, AudioHalfDelivery<Desc, Device> and ChannelWork<Desc, Device>), and gives it:
// - m_nVideoChannels and m_nLineIn;
// - RefreshInputFormat(ch): takes the channel's input geometry as the board reports it now;
// - ULONG InterruptEnableMask(): the REG_INT_ENABLE value;
// - OnEngineReset(): forgets what the engine's reset makes void (frame numbering, parts cut at an older length);
// - bool BeginBoardAccess() and EndBoardAccess(): around the board accesses of a channel start or stop, which run on
//   applications' threads. A false begin means teardown has begun: a start then does nothing and a stop only
//   updates the flags.
template <EngineControlPlan Desc, class Device>
struct CaptureEngineControl : AudioChannelGates<Desc> {
  volatile LONG m_bHardwareInitialized;

  // The engine stops, the DMA addresses are programmed, and a reset restarts it. A forced run (the engine was found
  // stopped) keeps the channels' formats and enable bits; the first one at start clears them.
  void InitHardware(bool forced) {
    Device& device = self();
    if (LoadShared(m_bHardwareInitialized) && !forced) return;
    device.WriteRegister(reg::kControl, reg::kControlStop);
    device.ProgramDmaAddresses();
    if (!forced) {
      for (ULONG ch = 0; ch < device.m_nVideoChannels; ++ch) {
        for (ChannelFormat& format : device.m_ChannelFormat[ch]) {
          format.Full = 0;
          format.Reserved[2] = 0;
          format.Interlaced = 0;
          format.FormatCode = kFormatCodeYuy2;
        }
        if constexpr (HasAudioChannels<Desc>()) StoreShared(device.m_nLatchedAudioHalf[ch], 0);
        device.m_nNoSignalTicks[ch] = 0;
        device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
        StoreShared(device.m_bVideoRunning[ch], 0);
        // Cleared on a board without audio channels too: the engine's reset does not clear it.
        device.UpdateEnableBits(reg::kAudioEnable, 1u << ch, false);
        if constexpr (HasAudioChannels<Desc>()) {
          StoreShared(device.m_bAudioRunning[ch], 0);
          if (ch == 0 && device.m_nLineIn > 0) {
            StoreShared(device.m_nLatchedAudioHalf[Desc::kLineInIndex], 0);
            StoreShared(device.m_bAudioRunning[Desc::kLineInIndex], 0);
            device.UpdateEnableBits(reg::kAudioEnable, 1u << Desc::kLineInIndex, false);
          }
        }
      }
    }
    device.WriteRegister(reg::kIntEnable, device.InterruptEnableMask());
    device.OnEngineReset();
    device.WriteRegister(reg::kControl, reg::kControlResetAssert);
    device.BusyWaitUs(kResetHoldUs);
    device.WriteRegister(reg::kControl, reg::kControlResetRelease);
    device.WriteRegister(reg::kControl, reg::kControlRun);
    StoreShared(m_bHardwareInitialized, 1);
  }

  // Identification's hold on the engine, before it reads what the board's version adds: stopped, then asked to
  // finish its transfers and go idle.
  void RequestEngineIdle() {
    Device& device = self();
    device.WriteRegister(reg::kControl, reg::kControlStop);
    device.BusyWaitUs(kStopSettleUs);
    device.WriteRegister(reg::kControl, reg::kControlIdleRequest);
    device.BusyWaitUs(kIdleSettleUs);
  }

  void EnsureHardwareRunning() {
    if ((self().ReadRegister(reg::kControl) & reg::kControlRunning) == 0) InitHardware(true);
  }

  // Back to D0 from any low-power state: the engine runs again and running channels get their enable bits back, the
  // line-in's included, since a board may lose its enable bits in low power.
  void PowerUp() {
    Device& device = self();
    EnsureHardwareRunning();
    if constexpr (HasAudioChannels<Desc>()) {
      for (ULONG a = 0; a < Desc::kAudioChannels; ++a) {
        if (LoadShared(device.m_bAudioRunning[a]) && (device.ReadRegister(reg::kAudioEnable) & (1u << a)) == 0)
          device.UpdateEnableBits(reg::kAudioEnable, 1u << a, true);
      }
    }
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
      if (LoadShared(device.m_bVideoRunning[ch]) && (device.ReadRegister(reg::kVideoEnable) & (1u << ch)) == 0)
        device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
    }
  }

  void StartVideoChannel(ULONG ch) {
    Device& device = self();
    if (!device.BeginBoardAccess()) return;
    device.RefreshInputFormat(ch);
    if (LoadShared(device.m_bVideoRunning[ch])) {
      EnsureHardwareRunning();
      if ((device.ReadRegister(reg::kVideoEnable) & (1u << ch)) == 0) {
        device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
        StoreShared(device.m_bVideoRunning[ch], 1);
      }
    } else {
      EnsureHardwareRunning();
      for (ChannelFormat& format : device.m_ChannelFormat[ch]) {
        format.Full = 0;
        format.FormatCode = kFormatCodeYuy2;
      }
      StoreShared(device.m_bVideoStopAck[ch], 0);
      StoreShared(device.m_bVideoArmed[ch], 1);
      StoreShared(device.m_bVideoRunning[ch], 1);
      device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, true);
    }
    device.EndBoardAccess();
  }

  void StopVideoChannel(ULONG ch) {
    Device& device = self();
    if (!LoadShared(device.m_bVideoArmed[ch])) return;
    StoreShared(device.m_bVideoArmed[ch], 0);
    if (!device.BeginBoardAccess()) {
      StoreShared(device.m_bVideoRunning[ch], 0);
      return;
    }
    StoreShared(device.m_bVideoStopAck[ch], 1);
    AwaitStopAck(device.m_bVideoStopAck[ch]);
    StoreShared(device.m_bVideoRunning[ch], 0);
    device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
    device.EndBoardAccess();
  }

  void StartAudioChannel(ULONG a) {
    Device& device = self();
    if (!device.BeginBoardAccess()) return;
    if (LoadShared(device.m_bAudioRunning[a])) {
      if ((device.ReadRegister(reg::kAudioEnable) & (1u << a)) == 0) {
        EnsureHardwareRunning();
        StoreShared(device.m_bAudioRunning[a], 1);
        device.UpdateEnableBits(reg::kAudioEnable, 1u << a, true);
      }
    } else {
      EnsureHardwareRunning();
      StoreShared(device.m_bAudioArmed[a], 1);
      StoreShared(device.m_bAudioStopAck[a], 0);
      StoreShared(device.m_nLatchedAudioHalf[a], 0);
      StoreShared(device.m_bAudioRunning[a], 1);
      device.UpdateEnableBits(reg::kAudioEnable, 1u << a, true);
    }
    device.EndBoardAccess();
  }

  void StopAudioChannel(ULONG a) {
    Device& device = self();
    if (!LoadShared(device.m_bAudioArmed[a])) return;
    StoreShared(device.m_bAudioArmed[a], 0);
    StoreShared(device.m_nLatchedAudioHalf[a], 0);
    if (!device.BeginBoardAccess()) {
      StoreShared(device.m_bAudioRunning[a], 0);
      return;
    }
    StoreShared(device.m_bAudioStopAck[a], 1);
    AwaitStopAck(device.m_bAudioStopAck[a]);
    StoreShared(device.m_bAudioRunning[a], 0);
    device.UpdateEnableBits(reg::kAudioEnable, 1u << a, false);
    device.EndBoardAccess();
  }

  void EnterAudioChannelGate(ULONG a) {
    KeWaitForSingleObject(&this->m_AudioChannelGate[a], Executive, KernelMode, FALSE, nullptr);
  }

  void LeaveAudioChannelGate(ULONG a) { KeSetEvent(&this->m_AudioChannelGate[a], IO_NO_INCREMENT, FALSE); }

 private:
  static constexpr ULONG kResetHoldUs = 500;
  static constexpr ULONG kStopSettleUs = 100;
  static constexpr ULONG kIdleSettleUs = 500;
  static constexpr ULONG kStopHandshakePolls = 2000;  // of 50 us each
  static constexpr ULONG kStopHandshakePollUs = 50;

  Device& self() { return static_cast<Device&>(*this); }

  // Busy-waits until the channel's work path clears the stop acknowledgement, or the polls run out.
  void AwaitStopAck(volatile LONG& stopAck) {
    for (ULONG poll = 0; poll < kStopHandshakePolls; ++poll) {
      self().BusyWaitUs(kStopHandshakePollUs);
      if (LoadShared(stopAck) == 0) return;
    }
  }
};

}  // namespace forms
