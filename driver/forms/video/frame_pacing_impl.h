// Pacing a video filter's processing: a periodic timer at the negotiated frame interval, or a worker thread woken
// by each landed frame; the Process dispatch's pass over the pins; and the drain before the filter is freed.
// Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/pacing_timer.h"
#include "driver/forms/video/poll_sleep.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace pacing {

constexpr ULONG kDrainPolls = 2000;  // of 1 ms

inline void SleepFrameInterval(LONGLONG frameInterval) {
  LARGE_INTEGER interval;
  interval.QuadPart = frameInterval > 0 ? -frameInterval : kOneMillisecond;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

}  // namespace pacing

// What the worker waits on: its wake event first, so that a changed slot set or a stop wins over a frame signalled
// at the same time, then the frame-ready event of each slot the filter's own pins hold. Each pin holds at most one
// slot, so the wait fits the thread's own wait blocks.
template <class Family>
ULONG CVideoCaptureFilter<Family>::PacingObjects(PVOID (&objects)[kPacingObjects]) {
  auto& slots = Family::VideoSlotsOf(m_pDevice, static_cast<ULONG>(m_nChannel));
  objects[0] = &m_WorkerWake;
  ULONG count = 1;
  for (const volatile LONG& held : m_PinSlot) {
    const ULONG slot = static_cast<ULONG>(LoadShared(held));
    if (slot < Family::kSlotsPerChannel) objects[count++] = &slots.Events[slot];
  }
  return count;
}

// A pass runs for every frame-ready signal of one of the filter's own slots: a frame landed there, or the slot's
// next buffer is still full at a new frame, so that a reader which reads again drains it and the channel recovers.
template <class Family>
void CVideoCaptureFilter<Family>::ProcessThread(PVOID context) {
  auto* filter = static_cast<CVideoCaptureFilter*>(context);
  Device* device = filter->m_pDevice;
  while (LoadShared(filter->m_bProcessThreadIdle) == 0) {
    PVOID objects[kPacingObjects];
    const ULONG count = filter->PacingObjects(objects);
    if (count > 1 && device->IsLost()) {
      // The board is gone or stopped: no frame will land and set the event again. Passes go on at the frame
      // interval, each completing the application's next queued read (empty, for a lost device), so that no read
      // waits for ever; the pin's stop ends them.
      pacing::SleepFrameInterval(filter->m_qwFrameInterval);
    } else {
      // At most one frame interval: a frame that landed while the pin could not take it (before RUN, or with no
      // read queued) signalled its event then; without a later frame nothing else would hand it to the reader.
      LARGE_INTEGER interval;
      interval.QuadPart = filter->m_qwFrameInterval > 0 ? -filter->m_qwFrameInterval : kOneMillisecond;
      if (KeWaitForMultipleObjects(count, objects, WaitAny, Executive, KernelMode, FALSE, &interval, nullptr) ==
          STATUS_WAIT_0)
        continue;  // woken to look at the slots again, or to end
    }
    if (!filter->m_bTimerMode) KsFilterAttemptProcessing(filter->m_pKsFilter, FALSE);
  }
  KeSetEvent(&filter->m_ProcessThreadExit, IO_NO_INCREMENT, FALSE);
  PsTerminateSystemThread(STATUS_SUCCESS);
}

template <class Family>
void CVideoCaptureFilter<Family>::StartStream(LONGLONG frameInterval) {
  if (m_nStreamState == 1) return;
  StoreShared(m_nProcessCount, 0);
  if (m_nChannel >= 0 && m_nChannel < static_cast<LONG>(Family::kMaxVideoChannels))
    m_pDevice->StartVideoChannel(static_cast<ULONG>(m_nChannel));
  m_nStreamState = 1;
  m_qwFrameInterval = frameInterval;
  StoreShared(m_bStreamStopped, 0);
  if (m_bTimerMode) {
    ExSetTimerResolution(pacing::kTimerResolution, TRUE);
    m_qwStartTime = pacing::SystemTimeNow();
    m_qwNextDue = m_qwStartTime + frameInterval;
    pacing::SetTimerAt(&m_Timer, m_qwNextDue, &m_TimerDpc);
  } else {
    StartProcessThread();
  }
}

template <class Family>
void CVideoCaptureFilter<Family>::TimerTick() {
  if (InterlockedCompareExchange(&m_nTimerGuard, 1, 0) != 0) return;
  if (!LoadShared(m_bStreamStopped)) {
    InterlockedIncrement(&m_nProcessCount);
    KsFilterAttemptProcessing(m_pKsFilter, TRUE);
    m_qwNextDue += m_qwFrameInterval;
  }
  if (!LoadShared(m_bStreamStopped)) {
    const LONGLONG late = pacing::SystemTimeNow() - m_qwNextDue;
    if (late < 0) {
      pacing::SetTimerAt(&m_Timer, m_qwNextDue, &m_TimerDpc);
    } else if (late < m_qwFrameInterval) {
      pacing::SetTimerAt(&m_Timer, -1, &m_TimerDpc);  // one period late: catch it up at once
    } else {
      m_qwNextDue += (late / m_qwFrameInterval + 1) * m_qwFrameInterval;  // skip the periods missed
      pacing::SetTimerAt(&m_Timer, m_qwNextDue, &m_TimerDpc);
    }
  }
  InterlockedExchange(&m_nTimerGuard, 0);
}

template <class Family>
NTSTATUS CVideoCaptureFilter<Family>::StartProcessThread() {
  if (LoadShared(m_bProcessThreadIdle) == 0) return STATUS_UNSUCCESSFUL;
  KeInitializeEvent(&m_ProcessThreadExit, SynchronizationEvent, FALSE);
  StoreShared(m_bProcessThreadIdle, 0);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
  NTSTATUS status = PsCreateSystemThread(&m_hProcessThread, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr,
                                         ProcessThread, this);
  if (!NT_SUCCESS(status)) {
    m_hProcessThread = nullptr;
    StoreShared(m_bProcessThreadIdle, 1);  // StopProcessThread must not wait for a thread that never ran
  }
  return status;
}

template <class Family>
void CVideoCaptureFilter<Family>::StopProcessThread() {
  if (LoadShared(m_bProcessThreadIdle)) return;
  StoreShared(m_bProcessThreadIdle, 1);
  KeSetEvent(&m_WorkerWake, IO_NO_INCREMENT, FALSE);  // the worker's own event: no other filter's worker takes it
  KeWaitForSingleObject(&m_ProcessThreadExit, Executive, KernelMode, FALSE, nullptr);
  KeClearEvent(&m_ProcessThreadExit);
  if (m_hProcessThread != nullptr) {
    ZwClose(m_hProcessThread);
    m_hProcessThread = nullptr;
  }
}

template <class Family>
void CVideoCaptureFilter<Family>::StopStream() {
  if (LoadShared(m_bStreamStopped)) return;
  StoreShared(m_bStreamStopped, 1);
  if (m_nStreamState == 1) {
    if (m_bTimerMode) {
      // A tick that ran meanwhile may have re-armed the timer: cancel twice.
      for (int round = 0; round < 2; ++round) {
        KeCancelTimer(&m_Timer);
        KeRemoveQueueDpc(&m_TimerDpc);
        KeFlushQueuedDpcs();
      }
      ExSetTimerResolution(pacing::kTimerResolution, FALSE);
    } else {
      StopProcessThread();
    }
  }
  const ULONG ch = static_cast<ULONG>(m_nChannel);
  bool otherClient = false;
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel && !otherClient; ++slot)
    otherClient = slot != static_cast<ULONG>(LoadShared(Active)) &&
                  LoadShared(Family::VideoSlotsOf(m_pDevice, ch).Allocated[slot]);
  if (!otherClient && ch < Family::kMaxVideoChannels) m_pDevice->StopVideoChannel(ch);
  m_nStreamState = 0;
}

template <class Family>
NTSTATUS CVideoCaptureFilter<Family>::ProcessPins(PKSPROCESSPIN_INDEXENTRY index) {
  InterlockedIncrement(&inProcess);
  if (index != nullptr && !LoadShared(m_bFilterStopping)) {
    for (ULONG entry = 0; entry < Family::kVideoPinCount; ++entry) {
      if (LoadShared(m_bFilterStopping)) break;
      const KSPROCESSPIN_INDEXENTRY& pins = index[entry];
      if (pins.Count == 0 || pins.Pins == nullptr || pins.Pins[0] == nullptr || pins.Pins[0]->Pin == nullptr) continue;
      auto* pin = static_cast<CCapturePinBase<Family>*>(pins.Pins[0]->Pin->Context);
      if (pin == nullptr) continue;
      pin->SetFrameCounters(pin->GetDropCount(), -1);
      if (LoadShared(m_bFilterStopping)) continue;
      pin->Process(pins.Pins[0], static_cast<ULONG>(LoadShared(m_nProcessCount)));
    }
    if (!m_bTimerMode) InterlockedIncrement(&m_nProcessCount);
  }
  InterlockedDecrement(&inProcess);
  return STATUS_PENDING;
}

template <class Family>
void CVideoCaptureFilter<Family>::Drain() {
  InterlockedExchange(&m_bFilterStopping, 1);
  StopStream();
  ULONG polls = 0;
  for (; LoadShared(inProcess) != 0 && polls < pacing::kDrainPolls; ++polls) SleepOneMillisecond();
  if (LoadShared(inProcess) != 0) {
    DbgPrint(Family::kLogFilterDrainTimeout, LoadShared(inProcess));
    // A pass still inside the filter would touch freed memory: wait for it to leave.
    while (LoadShared(inProcess) != 0) SleepOneMillisecond();
  }
}

}  // namespace forms
