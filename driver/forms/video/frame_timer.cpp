// The frame timer of families 7 to 9: its start, its stop, and the tick that asks for a pass and re-arms on the grid.
#include "driver/forms/video/frame_timer.h"

#include "driver/forms/video/pacing_timer.h"

namespace forms {
namespace {

using pacing::SetTimerAt;
using pacing::SystemTimeNow;

bool IsRunning(volatile LONG* running) { return InterlockedCompareExchange(running, 0, 0) != 0; }

}  // namespace

FrameTimer::FrameTimer() : m_pFilter(nullptr), m_bRunning(0), m_bInTick(0), m_qwPeriod(0), m_qwNextDue(0) {
  KeInitializeTimer(&m_Timer);
  KeInitializeDpc(&m_Dpc, Tick, this);
}

void FrameTimer::Start(PKSFILTER filter, LONGLONG period) {
  m_pFilter = filter;
  m_qwPeriod = period > 0 ? period : kDefaultPeriod;
  ExSetTimerResolution(pacing::kTimerResolution, TRUE);
  m_qwNextDue = SystemTimeNow() + m_qwPeriod;
  InterlockedExchange(&m_bRunning, 1);
  SetTimerAt(&m_Timer, m_qwNextDue, &m_Dpc);
}

void FrameTimer::Tick(PKDPC dpc, PVOID deferredContext, PVOID systemArgument1, PVOID systemArgument2) {
  auto* self = static_cast<FrameTimer*>(deferredContext);
  if (InterlockedCompareExchange(&self->m_bInTick, 1, 0) != 0) return;
  bool rearm = false;
  LONGLONG due = 0;
  if (IsRunning(&self->m_bRunning)) {
    KsFilterAttemptProcessing(self->m_pFilter, TRUE);
    due = NextDueTime(self->m_qwNextDue, self->m_qwPeriod, SystemTimeNow());
    self->m_qwNextDue = due;
    rearm = IsRunning(&self->m_bRunning);  // looked at again: a Stop may have come during the attempt
  }
  // The guard drops before the timer is armed. Armed first, the next tick could fire on another processor while the
  // guard is still held, return at once and leave nothing armed: the pacing would stop for good. Once the guard is
  // down the fields belong to the next tick, so the due time armed is the local copy.
  InterlockedExchange(&self->m_bInTick, 0);
  if (rearm) SetTimerAt(&self->m_Timer, due, &self->m_Dpc);
}

void FrameTimer::Stop() {
  if (InterlockedExchange(&m_bRunning, 0) == 0) return;
  // A tick already past its running test may arm the timer after the first cancel: the first flush waits for that
  // tick, and the second round cancels what it armed. A tick that starts after the exchange arms nothing.
  for (int round = 0; round < 2; ++round) {
    KeCancelTimer(&m_Timer);
    KeRemoveQueueDpc(&m_Dpc);
    KeFlushQueuedDpcs();
  }
  ExSetTimerResolution(pacing::kTimerResolution, FALSE);
}

}  // namespace forms
