// The second-generation life cycle's video path through work items: the channel's DPC queues the channel's work item,
// which runs the delivery at PASSIVE_LEVEL; and the waits that keep the delivery out of memory being freed.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"

namespace forms {

// A video channel's work item parameter: the board and the channel.
template <class Device>
struct SecondGenerationWork {
  Device* Owner;
  ULONG Channel;
};

// The family's Device derives from this form (through the life cycle) and gives it ProcessVideoInterrupt(ch).
template <class Desc, class Device>
struct VideoWorkItems {
  volatile LONG m_lWorkOutstanding;  // video work items queued or running, counted from the DPC to their last touch
  WORK_QUEUE_ITEM m_WorkItem[Desc::kMaxVideoChannels];
  SecondGenerationWork<Device> m_WorkContext[Desc::kMaxVideoChannels];
  volatile LONG m_bWorkQueued[Desc::kMaxVideoChannels];  // 1 from the DPC's compare-exchange until the item starts
  volatile LONG m_bWorkBusy[Desc::kMaxVideoChannels];    // 1 while the item runs the channel's delivery

  // Add's part, on a zeroed Device: each channel's work item.
  void InitializeVideoPath() {
    Device& device = static_cast<Device&>(*this);
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
      m_WorkContext[ch] = SecondGenerationWork<Device>{&device, ch};
      ExInitializeWorkItem(&m_WorkItem[ch], VideoWorkItem, &m_WorkContext[ch]);
    }
  }

  // With the channel switched off: returns once no delivery of channel ch runs.
  void AwaitChannelDelivery(ULONG ch) {
    while (LoadShared(m_bWorkBusy[ch])) KeStallExecutionProcessor(10);
  }

  // After the interrupt is disconnected and queued DPCs have run: returns once no work item is queued or running.
  void AwaitOutstandingDeliveries() {
    while (LoadShared(m_lWorkOutstanding) != 0) {
      LARGE_INTEGER interval;
      interval.QuadPart = kWorkWait;
      KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
  }

  // Queued by the interrupt routine for video channel `channel`; `deviceArgument` is the Device. At most one work
  // item per channel is queued.
  static void VideoDpc(PKDPC, PVOID, PVOID channel, PVOID deviceArgument) {
    auto* device = static_cast<Device*>(deviceArgument);
    const ULONG ch = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel));
    if (InterlockedCompareExchange(&device->m_bWorkQueued[ch], 1, 0) != 0) return;
    InterlockedIncrement(&device->m_lWorkOutstanding);
    ExQueueWorkItem(&device->m_WorkItem[ch], DelayedWorkQueue);
  }

  // At most one work item per channel runs the delivery; one that finds another running does nothing.
  static void VideoWorkItem(PVOID context) {
    auto* work = static_cast<SecondGenerationWork<Device>*>(context);
    Device* device = work->Owner;
    const ULONG ch = work->Channel;
    InterlockedExchange(&device->m_bWorkQueued[ch], 0);
    if (InterlockedExchange(&device->m_bWorkBusy[ch], 1) != 1) {
      device->ProcessVideoInterrupt(ch);
      InterlockedExchange(&device->m_bWorkBusy[ch], 0);
    }
    InterlockedDecrement(&device->m_lWorkOutstanding);  // the last touch of the Device
  }

 private:
  static constexpr LONGLONG kWorkWait = -10000;  // 1 ms, relative, in 100 ns units, while video work items drain
};

}  // namespace forms
