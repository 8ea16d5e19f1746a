// The frame timer of the video filter of board families 7 to 9: while a stream runs at a fixed frame rate, it asks
// the class driver for a processing pass of the filter once per frame period, from a DPC at DISPATCH_LEVEL.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// The due time that follows `previousDue` (all in 100 ns units, `period` > 0): the first point of the grid
// previousDue + k * period that lies strictly after `now`. A tick that ran late skips every period it missed, also
// when it is late by less than one period, so that no frame is paced late or twice.
constexpr LONGLONG NextDueTime(LONGLONG previousDue, LONGLONG period, LONGLONG now) {
  LONGLONG next = previousDue + period;
  if (next <= now) next += period * ((now - next) / period + 1);
  return next;
}

// Lives inside the filter context and owns no memory. Start and Stop come at PASSIVE_LEVEL from the filter's stream
// start and stop, which never overlap; Start only a stopped timer. The context must not be freed before Stop.
struct FrameTimer {
  static constexpr LONGLONG kDefaultPeriod = 333667;  // one frame at 29.97 frames per second, in 100 ns units

  // A member constructor, not a global one: the filter context that holds the timer is constructed in pool.
  FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Paces `filter` every `period` (100 ns units; kDefaultPeriod when not positive) from now on.
  void Start(PKSFILTER filter, LONGLONG period);
  // Ends the pacing: once it returns no tick is queued or running. Any number of calls, also without a Start.
  void Stop();
  // The timer's DPC; `deferredContext` is the FrameTimer.
  static void Tick(PKDPC dpc, PVOID deferredContext, PVOID systemArgument1, PVOID systemArgument2);

  PKSFILTER m_pFilter;
  volatile LONG m_bRunning;  // set by Start, cleared by Stop; read with a compare-exchange, a full barrier
  volatile LONG m_bInTick;   // a tick owns the fields below; another tick that finds it set returns at once
  LONGLONG m_qwPeriod;       // 100 ns units
  // The absolute system time (100 ns units) the timer is set for. Absolute on purpose: a change of the system clock
  // moves the due times with it.
  LONGLONG m_qwNextDue;
  KTIMER m_Timer;
  KDPC m_Dpc;
};

}  // namespace forms
