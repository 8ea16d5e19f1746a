// The video pin's state steps as family 1 takes them (`ReferencePinStates`): pacing from PAUSE, the output format
// published at RUN, and the drain before a slot is given back. Included only by the instantiation file of a family
// whose pins take these steps.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/pin_state_steps_impl.h"
#include "driver/forms/video/poll_sleep.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace pin_states {

constexpr ULONG kLastPinDrainPolls = 2000;   // of 1 ms
constexpr ULONG kOtherPinsDrainPolls = 500;

}  // namespace pin_states

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Acquire(ReferencePinStates, KSSTATE from) {
  if (from == KSSTATE_PAUSE) {
    StepDownFromPause();
    return STATUS_SUCCESS;
  }
  InterlockedExchange(&m_pFilterContext->m_bFilterStopping, 0);
  return TakeMessageBuffers();
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Pause(ReferencePinStates, KSSTATE from) {
  return PauseSteps(from);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Run(ReferencePinStates, KSSTATE from) {
  if (from == KSSTATE_PAUSE) PublishOutputAndStart();
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Stop(ReferencePinStates, KSSTATE from) {
  using pin_states::PinId;
  Filter* filter = m_pFilterContext;
  const LONG ref = LeaveStreamingAndGiveBackCount();
  if (ref == 0) {
    InterlockedExchange(&filter->m_bFilterStopping, 1);
    filter->StopStream();
  }

  bool passStillInside = false;
  if (VideoInfoIndex < static_cast<LONG>(Family::kNoSlot)) {
    const ULONG polls = ref == 0 ? pin_states::kLastPinDrainPolls : pin_states::kOtherPinsDrainPolls;
    for (ULONG poll = 0; poll < polls && LoadShared(filter->inProcess) != 0; ++poll) SleepOneMillisecond();
    if (LoadShared(filter->inProcess) != 0) {
      passStillInside = true;
      DbgPrint(Family::kLogStopDrainTimeout, PinId(m_pKsPin), ref, VideoInfoIndex, LoadShared(filter->inProcess));
    } else {
      const ULONG slot = static_cast<ULONG>(VideoInfoIndex);
      DbgPrint(Family::kLogReleaseBegin, PinId(m_pKsPin), ref, VideoInfoIndex);
      filter->DetachVideoSlot(m_pKsPin->Id);
      m_pDevice->RleaseVideoBuffer(static_cast<ULONG>(filter->m_nChannel), slot);
      DbgPrint(Family::kLogReleaseEnd, PinId(m_pKsPin), VideoInfoIndex);
      VideoInfoIndex = Family::kNoSlot;
      // The last client of the channel is gone: a stream stopped earlier while another slot was still held left the
      // channel enabled, and nothing would disable it before the board stops.
      if (!filter->ChannelHasClient()) m_pDevice->StopVideoChannel(static_cast<ULONG>(filter->m_nChannel));
      if (ref <= 0) {
        StoreShared(filter->Active, static_cast<LONG>(Family::kNoSlot));
      } else {
        filter->SelectActiveVideoSlot();
      }
    }
  }
  // A pass still inside may draw into the canvas and work buffer: they stay until the next ACQUIRE or the pin's
  // destruction finds the filter idle.
  if (!passStillInside) FreeMessageBuffers();
  return STATUS_SUCCESS;
}

}  // namespace forms
