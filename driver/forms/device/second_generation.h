// The second-generation device life cycle: start and stop without a Remove callback, the engine's logged idle
// handshake, the polling thread that tears a vanished board down itself, and the video DPC that hands a landed frame
// to the delivery, through a work item or in the DPC itself (VideoPathOf).
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/device_power.h"
#include "driver/forms/device/engine_idle.h"
#include "driver/forms/device/video_path.h"

namespace forms {

// The family's Device derives from this form and gives it, mostly through the other device forms:
// - the polling thread's fields and CreateKSThread(routine), PollInputSignals() (InputMonitor);
// - m_bHardwareInitialized (CaptureEngineControl), m_bVideoRunning[ch], m_bAudioRunning[a] and
//   ProcessVideoInterrupt(ch) (ChannelWork), m_dwPowerState (DevicePower);
// - ReadRegister, WriteRegister, UpdateEnableBits, IsLost, BusyWaitUs and m_bDeviceLost (BoardAccess);
// - StartDevice(irp), m_pInterrupt, DisconnectInterrupt, UnmapRegisters and ReleaseDmaAdapter (DeviceResources),
//   FreeDmaBuffers (the DMA layout), FreeFilterFactories (FilterFactories), WakeAllVideoClients (ClientSlots);
// - m_pKsDevice and m_nVideoChannels.
// It may also give void OnStopBegins(): the family's first step of the stop, right after the stop's first log line.
// The form gives the family StartKSThread and BeginBoardAccess/EndBoardAccess, which the other forms call.
//
// Who tears down: PnpStop, unless the polling thread found m_bAbnormalExit set and took the teardown first. One
// compare-exchange on m_lTeardownClaim decides; the thread sets its exit event on both paths and PnpStop always waits
// for it, so PnpStop returns only once the thread has ended, whoever tore down.
template <class Desc, class Device>
struct SecondGenerationLifeCycle : VideoPathOf<Desc, Device> {
  // Set only by MarkAbnormalExit, cleared by nothing but a new Add: while it is 1 the polling thread owns the teardown.
  volatile LONG m_bAbnormalExit;
  volatile LONG m_lTeardownClaim;    // 1 once a teardown of this start's resources has begun
  ULONG m_bThreadExitPending;        // a thread of this start has not been waited for yet; PnP side only
  ULONG m_bBoardAccessClosed;        // the board-access rundown has been waited for; only the teardown's side
  EX_RUNDOWN_REF m_BoardAccess;      // held around a channel start or stop's register accesses
  KEVENT m_QuiesceGate;              // one idle handshake at a time; signalled when free
  // The family's interrupt routine queues m_VideoDpc[ch] with the channel and the Device as its two arguments.
  KDPC m_VideoDpc[Desc::kMaxVideoChannels];

  // The life cycle's part of Add, on a zeroed Device: no thread runs, the board is in D0.
  void InitializeLifeCycle() {
    Device& device = self();
    StoreShared(m_bAbnormalExit, 0);
    StoreShared(device.m_dwPowerState, static_cast<LONG>(kPowerD0));
    StoreShared(device.m_bThreadStopRequest, 1);
    ExInitializeRundownProtection(&m_BoardAccess);
    KeInitializeEvent(&m_QuiesceGate, SynchronizationEvent, TRUE);
    device.InitializeVideoPath();
    for (KDPC& dpc : m_VideoDpc) KeInitializeDpc(&dpc, VideoPathOf<Desc, Device>::VideoDpc, &device);
  }

  // The pins call this where they find the board lost. Outside D0 a lost board is left to PnpStop, and so is a board
  // whose polling thread has ended: stopped, or already torn down.
  void MarkAbnormalExit() {
    Device& device = self();
    if (LoadShared(device.m_dwPowerState) == static_cast<LONG>(kPowerD0) && LoadShared(device.m_bThreadStarted))
      StoreShared(m_bAbnormalExit, 1);
  }

  // The body of Start. A second Start without a Stop keeps the running board's resources. A failed Start gives back
  // everything it took: with no Remove callback nothing else would.
  NTSTATUS PnpStart(PIRP irp) {
    Device& device = self();
    if (device.m_pInterrupt != nullptr) return STATUS_SUCCESS;
    StoreShared(device.m_bDeviceLost, 0);
    StoreShared(m_lTeardownClaim, 0);
    if (m_bBoardAccessClosed) {
      ExReInitializeRundownProtection(&m_BoardAccess);
      m_bBoardAccessClosed = 0;
    }
    const NTSTATUS status = device.StartDevice(irp);
    if (!NT_SUCCESS(status)) {
      device.FreeFilterFactories();
      ReleaseBoard();
    }
    return status;
  }

  // Refused while a thread runs, and after an abnormal exit. A thread that could not be created leaves the board as
  // without one, so a later Start tries again.
  NTSTATUS StartKSThread() {
    Device& device = self();
    if (LoadShared(device.m_bThreadStopRequest) == 0 || LoadShared(m_bAbnormalExit)) return STATUS_UNSUCCESSFUL;
    const NTSTATUS status = device.CreateKSThread(KSThread);
    if (!NT_SUCCESS(status)) {
      StoreShared(device.m_bThreadStopRequest, 1);
      return status;
    }
    m_bThreadExitPending = 1;
    return status;
  }

  void StopKSThread() {
    Device& device = self();
    if (!LoadShared(device.m_bThreadStarted)) return;
    if (LoadShared(device.m_bThreadStopRequest) == 0) {
      StoreShared(device.m_bThreadStopRequest, 1);
      AwaitThreadExit();
    }
    StoreShared(device.m_bThreadStarted, 0);
  }

  // The engine idle handshake; a board found gone is not asked.
  void CheckBusy() { RunIdleHandshake(self(), !self().IsLost()); }

  // The engine idled, then every channel switched off; a video channel's delivery in progress is waited for (on the
  // work-item path; a delivery in the DPC is kept out of freed memory by ReleaseBoard's flush). PnpStop
  // and the thread's teardown may both get here: the gate lets the second in only once the first is done, and it
  // then finds nothing to do.
  void QuiesceHardware() {
    Device& device = self();
    KeWaitForSingleObject(&m_QuiesceGate, Executive, KernelMode, FALSE, nullptr);
    if (LoadShared(device.m_bHardwareInitialized)) {
      CheckBusy();
      device.BusyWaitUs(kIdleSettleUs);
      StoreShared(device.m_bHardwareInitialized, 0);
      for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
        StoreShared(device.m_bVideoRunning[ch], 0);
        device.UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
        device.AwaitChannelDelivery(ch);
      }
      if constexpr (HasAudioChannels<Desc>()) {
        for (ULONG a = 0; a < Desc::kAudioChannels; ++a) {
          StoreShared(device.m_bAudioRunning[a], 0);
          device.UpdateEnableBits(reg::kAudioEnable, 1u << a, false);
        }
      }
    }
    KeSetEvent(&m_QuiesceGate, IO_NO_INCREMENT, FALSE);
  }

  // The Stop callback, and the only stop: there is no Remove.
  void PnpStop() {
    Device& device = self();
    DbgPrint("[ZR]::PnpStop\n");
    if constexpr (requires { device.OnStopBegins(); }) device.OnStopBegins();
    QuiesceHardware();
    if (!LoadShared(m_bAbnormalExit)) StopKSThread();
    AwaitThreadExit();  // after an abnormal exit the thread tears down and ends by itself
    if (InterlockedCompareExchange(&m_lTeardownClaim, 1, 0) == 0) {
      DbgPrint("nomal exit ==0 \n");
      device.FreeFilterFactories();
      ReleaseBoard();
    }
    DbgPrint("[ZR]::Stop Card Exit[%d] \n", static_cast<int>(LoadShared(device.m_bDeviceLost)));
    // A stopped board sends nothing more until it starts again: the pins and audio timers take it as gone, so the
    // reads applications have queued come back (video streams end, audio comes back as silence) rather than wait for
    // frames that cannot come. Start clears the flag.
    StoreShared(device.m_bDeviceLost, 1);
    device.WakeAllVideoClients();
  }

  // Around a channel start or stop's register accesses, on applications' threads: false once a teardown has begun.
  bool BeginBoardAccess() { return ExAcquireRundownProtection(&m_BoardAccess) != FALSE; }
  void EndBoardAccess() { ExReleaseRundownProtection(&m_BoardAccess); }

  // The polling thread; its parameter is the Device.
  static void KSThread(PVOID context) {
    static_cast<Device*>(context)->RunPollingThread();
    DbgPrint("KSThread Exit\r\n");
    PsTerminateSystemThread(STATUS_SUCCESS);
  }

  // The thread's loop every 50 ms until a stop is asked or the board is found gone, then the abnormal teardown when
  // it falls to the thread. The exit event is set on both paths.
  void RunPollingThread() {
    Device& device = self();
    while (LoadShared(device.m_bThreadStopRequest) == 0) {
      if (LoadShared(device.m_bHardwareInitialized)) {
        for (ULONG pass = 0; pass < device.m_nVideoChannels; ++pass) device.PollInputSignals();
      }
      if (LoadShared(m_bAbnormalExit)) break;
      LARGE_INTEGER interval;
      interval.QuadPart = kPollInterval;
      KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
    if (LoadShared(m_bAbnormalExit) && InterlockedCompareExchange(&m_lTeardownClaim, 1, 0) == 0) AbnormalTeardown();
    KeSetEvent(&device.m_ThreadExitEvent, IO_NO_INCREMENT, FALSE);
  }

 protected:
  // Waits until no channel start or stop is inside the board, and lets none in until the next Start. The teardowns
  // may both get here: the quiesce gate lets the second in once the first is done, and it then finds nothing to do.
  void CloseBoardAccess() {
    KeWaitForSingleObject(&m_QuiesceGate, Executive, KernelMode, FALSE, nullptr);
    if (!m_bBoardAccessClosed) {
      ExWaitForRundownProtectionRelease(&m_BoardAccess);
      m_bBoardAccessClosed = 1;
    }
    KeSetEvent(&m_QuiesceGate, IO_NO_INCREMENT, FALSE);
  }

  // Waits for the end of this start's polling thread, once, and closes its handle. The exit event says the thread's
  // work is done; the wait on the thread itself says its last lines have run too, so that no code of the driver still
  // runs on it once the driver may be unloaded.
  void AwaitThreadExit() {
    Device& device = self();
    if (m_bThreadExitPending) {
      KeWaitForSingleObject(&device.m_ThreadExitEvent, Executive, KernelMode, FALSE, nullptr);
      KeClearEvent(&device.m_ThreadExitEvent);
      m_bThreadExitPending = 0;
    }
    if (device.m_hThread != nullptr) {
      ZwWaitForSingleObject(device.m_hThread, FALSE, nullptr);
      ZwClose(device.m_hThread);
      device.m_hThread = nullptr;
    }
  }

 private:
  static constexpr ULONG kIdleSettleUs = 3000;
  static constexpr LONGLONG kPollInterval = -500000;  // 50 ms, relative, in 100 ns units

  Device& self() { return static_cast<Device&>(*this); }

  // The board gone while applications used it: the thread takes it out of service. The factories are removed under
  // the device mutex, which the class driver holds while it opens a filter on one of them.
  void AbnormalTeardown() {
    Device& device = self();
    QuiesceHardware();
    KsAcquireDevice(device.m_pKsDevice);
    device.FreeFilterFactories();
    KsReleaseDevice(device.m_pKsDevice);
    DbgPrint(" No nomal exit ==1 \n");
    ReleaseBoard();
    // The thread's handle stays for PnpStop, which waits on it: the thread still runs its last lines after this.
    StoreShared(device.m_bThreadStarted, 0);
    self().WakeAllVideoClients();
  }

  // Gives back the interrupt, the DMA memory, the register window and the adapter. DMA memory goes only once nothing
  // can touch it: no channel start or stop is inside the board (one that restarted the engine is idled again), the
  // interrupt is disconnected, queued DPCs (and with them every delivery in a DPC) have run and no video work item
  // is queued or running.
  void ReleaseBoard() {
    Device& device = self();
    CloseBoardAccess();
    QuiesceHardware();
    device.DisconnectInterrupt();
    KeFlushQueuedDpcs();
    device.AwaitOutstandingDeliveries();
    device.FreeDmaBuffers();
    device.UnmapRegisters();
    device.ReleaseDmaAdapter();
  }
};

}  // namespace forms
