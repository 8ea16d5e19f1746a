// The video pin's state steps for a filter that carries a drain event (`DrainPinStates`): a format change and the
// last pin's Stop pause the filter's processing and wait for the running pass in timed waits on the event, and a
// Stop gives its slot back only once no pass is running. Included only by the instantiation file of a family whose
// pins take these steps; its filter's extras are a DrainEvent.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/filter_extras.h"
#include "driver/forms/video/pin_state_steps_impl.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace drain_states {

constexpr ULONG kDrainWaits = 20;
constexpr LONGLONG kDrainWait = -1000000;  // 100 ms, relative, in 100 ns units

// Waits, at most kDrainWaits times, for the running processing pass to end; each wait ends at its time-out or
// when the drain event is set. True when no pass runs at the end; otherwise logs the family's warning.
template <class Family>
bool AwaitProcessingPass(CVideoCaptureFilter<Family>* filter) {
  static_assert(__is_base_of(DrainEvent, CVideoCaptureFilter<Family>), "the filter carries the drain event");
  LARGE_INTEGER timeout;
  timeout.QuadPart = kDrainWait;
  for (ULONG wait = 0; wait < kDrainWaits && LoadShared(filter->inProcess) != 0; ++wait) {
    KeClearEvent(&filter->m_DrainEvent);
    KeWaitForSingleObject(&filter->m_DrainEvent, Executive, KernelMode, FALSE, &timeout);
  }
  const LONG running = LoadShared(filter->inProcess);
  if (running != 0) DbgPrint(Family::kLogDrainTimeout, running);
  return running == 0;
}

// Pauses the filter's processing (until the next ACQUIRE or RUN of one of its pins) and waits for the running pass.
template <class Family>
bool DrainFilter(CVideoCaptureFilter<Family>* filter) {
  InterlockedExchange(&filter->m_bFilterStopping, 1);
  return AwaitProcessingPass(filter);
}

}  // namespace drain_states

template <class Family>
void CVideoCapturePin<Family>::ResumeFilterProcessing() {
  Filter* filter = m_pFilterContext;
  InterlockedExchange(&filter->m_bFilterStopping, 0);
  if (LoadShared(filter->inProcess) == 0) KeSetEvent(&filter->m_DrainEvent, IO_NO_INCREMENT, FALSE);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Acquire(DrainPinStates, KSSTATE from) {
  ResumeFilterProcessing();
  if (from == KSSTATE_PAUSE) {
    StepDownFromPause();
    return STATUS_SUCCESS;
  }
  return TakeMessageBuffers();
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Run(DrainPinStates, KSSTATE from) {
  ResumeFilterProcessing();
  if (from == KSSTATE_PAUSE) PublishOutputAndStart();
  return STATUS_SUCCESS;
}

// Only a change that passed every check drains: a refused one leaves the filter's streaming alone. The applied one
// leaves processing paused until the next ACQUIRE or RUN of a pin of the filter.
template <class Family>
NTSTATUS CVideoCapturePin<Family>::ChangeFormat(DrainPinStates) {
  drain_states::DrainFilter(m_pFilterContext);
  const NTSTATUS status = CaptureConnectionFormat() != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
  KeSetEvent(&m_pFilterContext->m_DrainEvent, IO_NO_INCREMENT, FALSE);
  return status;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Stop(DrainPinStates, KSSTATE from) {
  Filter* filter = m_pFilterContext;
  const LONG ref = LeaveStreamingAndGiveBackCount();

  bool idle = true;
  if (ref == 0) {
    idle = drain_states::DrainFilter(filter);
    filter->StopStream();
  }
  if (VideoInfoIndex < static_cast<LONG>(Family::kNoSlot)) {
    // With other pins still counted, processing goes on: only the running pass is waited for.
    if (ref != 0) idle = drain_states::AwaitProcessingPass(filter);
    if (idle) ReleaseHeldSlot(ref);
  }
  // A pass that outlasted the wait may still use the slot, the canvas and the work buffer: they stay until the next
  // ACQUIRE or the pin's destruction finds the filter idle.
  if (idle) FreeMessageBuffers();
  return STATUS_SUCCESS;
}

template <class Family>
void CVideoCapturePin<Family>::ReleaseHeldSlot(LONG ref) {
  Filter* filter = m_pFilterContext;
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  // Detached first: the worker moves to the filter's remaining slots at once.
  filter->DetachVideoSlot(m_pKsPin->Id);
  m_pDevice->RleaseVideoBuffer(ch, static_cast<ULONG>(VideoInfoIndex));
  VideoInfoIndex = Family::kNoSlot;
  // The channel's last client is gone: nothing else would disable it before the board stops.
  if (!filter->ChannelHasClient()) m_pDevice->StopVideoChannel(ch);
  if (ref <= 0)
    StoreShared(filter->Active, static_cast<LONG>(Family::kNoSlot));
  else
    filter->SelectActiveVideoSlot();
}

}  // namespace forms
