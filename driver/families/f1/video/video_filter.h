// Board family 1's video filter context: creation with the settings value, Match Input, client-slot helpers and
// frame pacing.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/video/family1_ranges.h"

namespace family1 {

struct CVideoCaptureFilter {
  ULONG m_nComponentVersion;
  LONG m_nChannel;
  volatile LONG Active;  // a client slot that one of this filter's own pins holds; kNoSlot for none
  Device* m_pDevice;
  LONG m_nStreamState;   // -1 never started, 1 streaming, 0 stopped
  volatile LONG m_bProcessThreadIdle;
  HANDLE m_hProcessThread;
  KEVENT m_ProcessThreadExit;
  volatile LONG VideoPinRefCount;
  volatile LONG m_bFilterStopping;
  volatile LONG inProcess;
  UCHAR m_bTimerMode;
  PKSDATARANGE m_RangeCopy[kVideoRangeCount];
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
  volatile LONG m_PinSlot[2];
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
};

extern KSFILTER_DESCRIPTOR VideoFilterDescriptors[kMaxVideoChannels];

}  // namespace family1
