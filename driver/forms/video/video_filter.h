// The video capture filter form over a family description: the filter's context (client slots of its pins, the
// Match Input copy of the range list, pacing state), and the filter dispatch a family's descriptors point at.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// `Family` describes a board family to the video forms (see the family's video_family.h): its Device, channel,
// slot and pin counts, its range list, pool tags, log texts, the reads of its device, and its own frame fill and
// input read. `Family::FilterExtras` (filter_extras.h) is what the family's pins need of the filter beyond this.
template <class Family>
struct CVideoCaptureFilter : Family::FilterExtras {
  using Device = typename Family::Device;

  ULONG m_nComponentVersion;
  LONG m_nChannel;
  volatile LONG Active;  // a client slot that one of this filter's own pins holds; Family::kNoSlot for none
  Device* m_pDevice;
  LONG m_nStreamState;   // -1 never started, 1 streaming, 0 stopped
  volatile LONG m_bProcessThreadIdle;
  HANDLE m_hProcessThread;
  KEVENT m_ProcessThreadExit;
  volatile LONG VideoPinRefCount;
  volatile LONG m_bFilterStopping;
  volatile LONG inProcess;
  UCHAR m_bTimerMode;
  PKSDATARANGE m_RangeCopy[Family::kVideoRangeCount];
  volatile LONG m_nTimerGuard;
  LONGLONG m_qwNextDue;
  PKSFILTER m_pKsFilter;
  KDPC m_TimerDpc;
  KTIMER m_Timer;
  volatile LONG m_bStreamStopped;
  // Counted by the timer DPC (timer mode) or the processing thread, read by each pass: shared without a lock.
  volatile LONG m_nProcessCount;
  LONGLONG m_qwStartTime;
  LONGLONG m_qwFrameInterval;
  // Pins of this filter in PAUSE or RUN: pacing stops only when the last of them steps down.
  volatile LONG m_nStreamingPins;
  // The client slot each pin of this filter holds, by pin id (capture, preview); kNoSlot for none. The worker waits
  // on the frame-ready events of these slots only: a slot of another filter never paces this one.
  volatile LONG m_PinSlot[Family::kVideoPinCount];
  // Synchronization event that wakes the worker when m_PinSlot changes or the worker must end.
  KEVENT m_WorkerWake;

  void Construct(PKSFILTER filter);
  static NTSTATUS DispatchCreate(PKSFILTER filter, PIRP irp);
  static NTSTATUS DispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);
  static void Free(PVOID context);

  void PromoteInputDataRange(ULONG width, ULONG height);
  ULONG FindFreeVideoSlot();
  ULONG FindActiveVideoSlot();
  void SelectActiveVideoSlot();
  bool ChannelHasClient();
  void AttachVideoSlot(ULONG pinId, ULONG slot);
  void DetachVideoSlot(ULONG pinId);

  void StartStream(LONGLONG frameInterval);
  void StopStream();
  void Pause() {}
  void TimerTick();
  NTSTATUS StartProcessThread();
  void StopProcessThread();
  NTSTATUS ProcessPins(PKSPROCESSPIN_INDEXENTRY index);
  void Drain();

 private:
  // Pacing without a timer: the worker thread and the objects it waits on.
  static constexpr ULONG kPacingObjects = 1 + Family::kVideoPinCount;
  static_assert(kPacingObjects <= THREAD_WAIT_OBJECTS, "the worker waits without a wait-block array");
  ULONG PacingObjects(PVOID (&objects)[kPacingObjects]);
  static void ProcessThread(PVOID context);
};

template <class Family>
inline constexpr KSFILTER_DISPATCH kVideoFilterDispatch = {
    .Create = CVideoCaptureFilter<Family>::DispatchCreate,
    .Close = nullptr,
    .Process = CVideoCaptureFilter<Family>::DispatchProcess,
    .Reset = nullptr,
};

}  // namespace forms
