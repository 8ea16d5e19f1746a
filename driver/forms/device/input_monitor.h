// The polling thread's work: every 50 ms one pass per video channel over every input, the input checks with the
// output-format and picture-control registers kept in step, the no-signal flags, the wake-ups of the clients of a
// channel without signal, and the settling delay before a changed input is taken.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/board_registers.h"

namespace forms {

// A family's verdict on the input a channel reports.
enum class InputVerdict : UCHAR {
  Accepted,      // the channel takes the geometry
  Refused,       // no signal
  KeepPrevious,  // signal present, the stored geometry unchanged
};

// The family's Device derives from this form and from ClientSlots<Desc>, and gives it:
// - m_bHardwareInitialized, m_nVideoChannels, m_bVideoRunning[ch], IsLost(), ReadRegister and WriteRegister;
// - m_bExtendedStatus (the board reports input rate and HDCP state and takes the output format), m_bHwProcAmp (it
//   applies the picture controls) and the controls m_nBrightness, m_nContrast, m_nHue and m_nSaturation[ch];
// - the family's input rule, either InputVerdict InputVerdictOf(width, height, interlaced), or
//   bool AcceptsInput(width, height, interlaced) for a rule that only takes or refuses; an input it refuses counts as
//   no signal;
// - SetInputFormat(ch, width, height, interlaced): takes a changed input geometry.
// It may also give, for what its board reports beyond the shared checks:
// - void PublishInputStatus(ch, status): called on every check the board answers, with REG_INPUT_STATUS as read,
//   before the presence test, so that what a channel's input is can be known whether the channel runs or not;
// - bool BasicInputCheck(ch, current): the check's step on a board without extended status, in place of clearing
//   the HDCP state of the channel's record `current`; false ends the check with no signal.
// - bool KeepsOutputInStep(ch): with extended status, whether the check brings the board's output format in step and
//   reads the HDCP state (true when not given); the input rate is read on every check.
// - bool AcceptsInputAtStart(width, height, interlaced): a narrower rule for the geometry a channel start takes
//   (RefreshInputFormat); without it the start takes what the checks take.
// - void MirrorPictureControls(ch): the board's picture controls brought in step with channel ch's before each check
//   of a polling pass.
// A description with kChangedInputCountsValid true has a changed input count as valid at the poll that takes it
// (result 0); without it, or false, that poll still shows no signal.
template <VideoSlotPlan Desc, class Device>
struct InputMonitor {
  volatile LONG m_bNoSignal[Desc::kMaxVideoChannels];
  ULONG m_nNoSignalTicks[Desc::kMaxVideoChannels];  // polls since the clients of the channel were last woken
  ULONG m_bThreadStarted;
  volatile LONG m_bThreadStopRequest;  // 1 from Add until the thread is started, and again to stop it
  HANDLE m_hThread;
  KEVENT m_ThreadExitEvent;

  // Starts `routine` as the board's polling thread, with the Device as its parameter: the exit event is set up unset
  // and the stop request cleared first. A failed start leaves no handle behind; the stop request is the caller's.
  NTSTATUS CreateKSThread(PKSTART_ROUTINE routine) {
    KeInitializeEvent(&m_ThreadExitEvent, SynchronizationEvent, FALSE);
    StoreShared(m_bThreadStopRequest, 0);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
    const NTSTATUS status =
        PsCreateSystemThread(&m_hThread, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr, routine, &self());
    if (!NT_SUCCESS(status)) m_hThread = nullptr;
    return status;
  }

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
      if constexpr (requires { device.MirrorPictureControls(ch); }) device.MirrorPictureControls(ch);
      const LONG noSignal = device.CheckInputSignal(ch);
      StoreShared(m_bNoSignal[ch], noSignal);
      if (!noSignal || !LoadShared(device.m_bVideoRunning[ch])) continue;
      // Wake every client of the channel on each 11th poll, so that all of them draw their message frames.
      if (++m_nNoSignalTicks[ch] < kNoSignalWakeEvery) continue;
      m_nNoSignalTicks[ch] = 0;
      device.WakeVideoClients(ch);
    }
  }

  // 1 while channel ch has no usable input or its input just changed (unless the description counts a changed input
  // valid at once), 0 while it is valid and unchanged. With extended status the board's output format (where the
  // family keeps it in step) and picture controls are brought in step with the channel's.
  LONG CheckInputSignal(ULONG ch) {
    Device& device = self();
    const ULONG status = device.ReadRegister(reg::kInputStatus);
    if (device.IsLost()) {
      StoreShared(m_bNoSignal[ch], 1);
      return 1;
    }
    if constexpr (requires { device.PublishInputStatus(ch, status); }) {
      device.PublishInputStatus(ch, status);
      if (device.IsLost()) return 1;  // the board vanished during the hook's reads
    }
    const ULONG interlaced = (status & reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
    if ((status & reg::InputPresentBit(ch)) == 0) return 1;

    ChannelFormat& current = device.m_ChannelFormat[ch][0];
    if (device.m_bExtendedStatus) {
      StoreShared(current.InputRate, device.ReadRegister(reg::InputRate(ch)));
      const bool keepsOutput = OutputKeptInStep(ch);
      if (keepsOutput) KeepOutputFormatInStep(ch, current);
      if (device.m_bHwProcAmp) KeepPictureControlsInStep(ch);
      if (keepsOutput) StoreShared(current.Hdcp, (device.ReadRegister(reg::kHdcpStatus) >> ch) & 1);
    } else if constexpr (requires { device.BasicInputCheck(ch, current); }) {
      if (!device.BasicInputCheck(ch, current)) return 1;
    } else {
      StoreShared(current.Hdcp, 0);
    }

    ULONG width = 0;
    ULONG height = 0;
    const InputVerdict verdict = ReadInput(ch, interlaced, width, height);
    if (verdict == InputVerdict::KeepPrevious) return 0;  // a signal, the stored geometry not compared
    if (verdict == InputVerdict::Refused) return 1;
    if (IsCurrentGeometry(current, width, height, interlaced)) return 0;
    return SettleAndSetInputFormat(ch, width, height, interlaced);
  }

  // At channel start: takes the input's current geometry when it is accepted and differs from the stored one, with
  // no settling delay and the no-signal flag untouched. The presence bit is not looked at.
  void RefreshInputFormat(ULONG ch) {
    Device& device = self();
    const ULONG status = device.ReadRegister(reg::kInputStatus);
    if (device.IsLost()) return;
    const ULONG interlaced = (status & reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
    ULONG width = 0;
    ULONG height = 0;
    if (ReadInput(ch, interlaced, width, height) != InputVerdict::Accepted) return;
    if constexpr (requires { device.AcceptsInputAtStart(width, height, interlaced); }) {
      if (!device.AcceptsInputAtStart(width, height, interlaced)) return;
    }
    if (IsCurrentGeometry(device.m_ChannelFormat[ch][0], width, height, interlaced)) return;
    device.SetInputFormat(ch, width, height, interlaced);
  }

 private:
  static constexpr LONGLONG kPollInterval = -500000;  // 50 ms, relative, in 100 ns units
  static constexpr LONGLONG kSettleDelay = -1000000;  // 100 ms for a changed input to settle
  static constexpr ULONG kNoSignalWakeEvery = 11;     // polls of a channel without signal between client wake-ups

  Device& self() { return static_cast<Device&>(*this); }

  static constexpr bool ChangedInputCountsValid() {
    if constexpr (requires { bool{Desc::kChangedInputCountsValid}; })
      return Desc::kChangedInputCountsValid;
    else
      return false;
  }

  // The family's KeepsOutputInStep(ch), or true.
  bool OutputKeptInStep(ULONG ch) {
    Device& device = self();
    if constexpr (requires { device.KeepsOutputInStep(ch); })
      return device.KeepsOutputInStep(ch);
    else
      return true;
  }

  // A changed input: the channel shows no signal while the input settles, then takes the new geometry. Returns the
  // no-signal result of this poll: 1, or 0 where the description has a changed input count as valid at once.
  LONG SettleAndSetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    StoreShared(m_bNoSignal[ch], 1);
    Sleep100ns(kSettleDelay);
    self().SetInputFormat(ch, width, height, interlaced);
    return ChangedInputCountsValid() ? 0 : 1;
  }

  // The input size of channel ch, and the family's verdict on it.
  InputVerdict ReadInput(ULONG ch, ULONG interlaced, ULONG& width, ULONG& height) {
    Device& device = self();
    const ULONG size = device.ReadRegister(reg::InputSize(ch));
    width = size & 0xFFFF;
    height = size >> 16;
    if constexpr (requires { device.InputVerdictOf(width, height, interlaced); })
      return device.InputVerdictOf(width, height, interlaced);
    else
      return device.AcceptsInput(width, height, interlaced) ? InputVerdict::Accepted : InputVerdict::Refused;
  }

  static bool IsCurrentGeometry(const ChannelFormat& current, ULONG width, ULONG height, ULONG interlaced) {
    return width == LoadShared(current.InputWidth) && height == LoadShared(current.InputHeight) &&
           interlaced == LoadShared(current.Interlaced);
  }

  // The board scales to the running pin's output size and rate; each register is written only when it differs.
  void KeepOutputFormatInStep(ULONG ch, const ChannelFormat& current) {
    Device& device = self();
    const ULONG outputWidth = LoadShared(current.OutputWidth);
    const ULONG outputHeight = LoadShared(current.OutputHeight);
    const ULONG outputRate = LoadShared(current.OutputRate);
    const ULONG outputSize = device.ReadRegister(reg::OutputSize(ch));
    if ((outputSize & 0xFFFF) != outputWidth || (outputSize >> 16) != outputHeight)
      device.WriteRegister(reg::OutputSize(ch), outputWidth | outputHeight << 16);
    if (device.ReadRegister(reg::OutputRate(ch)) != outputRate) device.WriteRegister(reg::OutputRate(ch), outputRate);
  }

  // Each control is one byte of the register; the stored values stay as they were set.
  void KeepPictureControlsInStep(ULONG ch) {
    Device& device = self();
    const ULONG brightness = static_cast<ULONG>(LoadShared(device.m_nBrightness[ch])) & 0xFF;
    const ULONG contrast = static_cast<ULONG>(LoadShared(device.m_nContrast[ch])) & 0xFF;
    const ULONG hue = static_cast<ULONG>(LoadShared(device.m_nHue[ch])) & 0xFF;
    const ULONG saturation = static_cast<ULONG>(LoadShared(device.m_nSaturation[ch])) & 0xFF;
    const ULONG wanted = saturation << 24 | hue << 16 | contrast << 8 | brightness;
    if (device.ReadRegister(reg::Procamp(ch)) != wanted) device.WriteRegister(reg::Procamp(ch), wanted);
  }

  static void Sleep100ns(LONGLONG relative) {
    LARGE_INTEGER interval;
    interval.QuadPart = relative;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
  }
};

}  // namespace forms
