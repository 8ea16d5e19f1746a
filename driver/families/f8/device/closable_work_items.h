// Family 8's video path: the channel's DPC queues the channel's work item, which runs the delivery at PASSIVE_LEVEL,
// through a queue that the board's stop closes; each channel keeps an idle event on which the stop drains its work.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/video_work_items.h"

namespace family8 {

// The family's Device derives from this path (through the second-generation life cycle) and gives it
// m_bHardwareInitialized and ProcessVideoInterrupt(ch).
//
// A channel's work states: idle (not queued, not busy, idle event signalled), queued (event cleared), running (busy),
// idle again. The queued flag and the event change together under the channel's work lock, so the event is
// signalled exactly while no work item of the channel is queued or running: a DPC cannot queue an item between the
// running item's clearing of the flag and its setting of the event.
template <class Desc, class Device>
struct ClosableWorkItems {
  // 0 from Add and from the start of every Start, 1 from the start of the stop: while it is 1 no work item is queued,
  // and one that starts copies nothing. Written by interlocked exchange, read by interlocked compare-exchange.
  volatile LONG m_bStopping;
  WORK_QUEUE_ITEM m_WorkItem[Desc::kMaxVideoChannels];
  forms::SecondGenerationWork<Device> m_WorkContext[Desc::kMaxVideoChannels];  // the Device and the channel
  volatile LONG m_bWorkQueued[Desc::kMaxVideoChannels];
  volatile LONG m_bWorkBusy[Desc::kMaxVideoChannels];  // 1 while the item runs the channel's delivery
  KEVENT m_WorkIdleEvent[Desc::kMaxVideoChannels];     // notification, signalled while the channel has no work
  KSPIN_LOCK m_WorkLock[Desc::kMaxVideoChannels];      // over m_bWorkQueued[ch] and m_WorkIdleEvent[ch]

  // Add's part, on a zeroed Device: each channel's work item, idle.
  void InitializeVideoPath() {
    Device& device = self();
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
      m_WorkContext[ch] = forms::SecondGenerationWork<Device>{&device, ch};
      ExInitializeWorkItem(&m_WorkItem[ch], VideoWorkItem, &m_WorkContext[ch]);
      KeInitializeEvent(&m_WorkIdleEvent[ch], NotificationEvent, TRUE);
      KeInitializeSpinLock(&m_WorkLock[ch]);
    }
  }

  bool IsStopping() { return InterlockedCompareExchange(&m_bStopping, 0, 0) != 0; }

  // With the channel switched off: returns once no delivery of channel ch runs.
  void AwaitChannelDelivery(ULONG ch) {
    while (LoadShared(m_bWorkBusy[ch])) KeStallExecutionProcessor(10);
  }

  // After the interrupt is disconnected and queued DPCs have run: returns once no channel's work item is queued or
  // running. No time-out: a queued work item always runs and always sets its channel's event.
  void AwaitOutstandingDeliveries() {
    for (KEVENT& idle : m_WorkIdleEvent) KeWaitForSingleObject(&idle, Executive, KernelMode, FALSE, nullptr);
  }

  // True when it queued channel ch's work item: not while the board stops or its engine is not initialised, nor while
  // the channel's item is already queued or running.
  BOOLEAN QueueVideoWorkItem(ULONG ch) {
    if (ch >= Desc::kMaxVideoChannels || IsStopping() || !LoadShared(self().m_bHardwareInitialized)) return FALSE;
    KIRQL irql;
    KeAcquireSpinLock(&m_WorkLock[ch], &irql);
    const bool queued = InterlockedCompareExchange(&m_bWorkQueued[ch], 1, 0) == 0;
    if (queued) KeClearEvent(&m_WorkIdleEvent[ch]);
    KeReleaseSpinLock(&m_WorkLock[ch], irql);
    if (!queued) return FALSE;
    ExQueueWorkItem(&m_WorkItem[ch], DelayedWorkQueue);
    return TRUE;
  }

  // Queued by the interrupt routine for video channel `channel`; `deviceArgument` is the Device.
  static void VideoDpc(PKDPC, PVOID, PVOID channel, PVOID deviceArgument) {
    static_cast<Device*>(deviceArgument)->QueueVideoWorkItem(static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel)));
  }

  // Runs the delivery unless the board stops; the busy flag is cleared before the queued flag, and the event set
  // last, so that a waiter that sees the event knows this item touches neither the DMA areas nor the slots any more.
  // The Device itself outlives the stop (the KSDEVICE's bag frees it at removal).
  static void VideoWorkItem(PVOID context) {
    auto* work = static_cast<forms::SecondGenerationWork<Device>*>(context);
    ClosableWorkItems& path = *work->Owner;
    const ULONG ch = work->Channel;
    if (InterlockedExchange(&path.m_bWorkBusy[ch], 1) != 1) {
      if (!path.IsStopping()) work->Owner->ProcessVideoInterrupt(ch);
      InterlockedExchange(&path.m_bWorkBusy[ch], 0);
    }
    KIRQL irql;
    KeAcquireSpinLock(&path.m_WorkLock[ch], &irql);
    InterlockedExchange(&path.m_bWorkQueued[ch], 0);
    KeSetEvent(&path.m_WorkIdleEvent[ch], IO_NO_INCREMENT, FALSE);
    KeReleaseSpinLock(&path.m_WorkLock[ch], irql);
  }

 private:
  Device& self() { return static_cast<Device&>(*this); }
};

}  // namespace family8
