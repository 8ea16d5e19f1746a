// The video pin's client-slot ownership from ACQUIRE to STOP and its state dispatch: the base every video pin of a
// family shares, whichever state steps its family gives the pin. Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/poll_sleep.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace pin_states {

inline ULONG PinId(PKSPIN pin) { return pin != nullptr ? pin->Id : static_cast<ULONG>(-1); }

// Whether a kind of state steps logs the taking and giving back of the pin's count and slot (`kLogsSlotTaking`,
// true where the kind names none).
template <class Kind>
constexpr bool LogsSlotTaking() {
  if constexpr (requires { Kind::kLogsSlotTaking; })
    return Kind::kLogsSlotTaking;
  else
    return true;
}

}  // namespace pin_states

template <class Family>
NTSTATUS CCapturePinBase<Family>::ReserveClientSlot() {
  using pin_states::PinId;
  Filter* filter = m_pFilterContext;
  if (m_pDevice->IsLost()) {
    Family::ReportDeviceLost(m_pDevice);
    return STATUS_DEVICE_NOT_CONNECTED;
  }
  if (filter->m_nChannel < 0 || filter->m_nChannel >= static_cast<LONG>(Family::kMaxVideoChannels))
    return STATUS_INSUFFICIENT_RESOURCES;
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  LONG ref = LoadShared(filter->VideoPinRefCount);
  bool countedNow = false;
  if (!counted) {
    ref = InterlockedIncrement(&filter->VideoPinRefCount);
    counted = 1;
    decDone = 0;
    countedNow = true;
  }
  if (VideoInfoIndex == static_cast<LONG>(Family::kNoSlot)) {
    const ULONG slot = filter->FindFreeVideoSlot();
    const LONG result = slot == Family::kNoSlot ? -1 : m_pDevice->AllocVideoBuffer(ch, slot);
    if (slot == Family::kNoSlot || result != 0) {
      if (countedNow) {
        ref = InterlockedDecrement(&filter->VideoPinRefCount);
        counted = 0;
        decDone = 1;
      }
      if constexpr (pin_states::LogsSlotTaking<typename Family::PinStates>())
        DbgPrint(Family::kLogAcquireFailed, PinId(m_pKsPin), ref, static_cast<LONG>(slot), result);
      VideoInfoIndex = Family::kNoSlot;
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    VideoInfoIndex = static_cast<LONG>(slot);
  }
  if (ref == 1 || LoadShared(filter->Active) == static_cast<LONG>(Family::kNoSlot))
    StoreShared(filter->Active, VideoInfoIndex);
  filter->AttachVideoSlot(m_pKsPin->Id, static_cast<ULONG>(VideoInfoIndex));
  if constexpr (pin_states::LogsSlotTaking<typename Family::PinStates>())
    DbgPrint(Family::kLogAcquired, filter->m_nChannel, PinId(m_pKsPin), ref, VideoInfoIndex, LoadShared(filter->Active));
  KsPinGetReferenceClockInterface(m_pKsPin, &m_pClock);
  return STATUS_SUCCESS;
}

// Undoes what the ACQUIRE from STOP took, for an ACQUIRE that failed after the slot was reserved.
template <class Family>
void CCapturePinBase<Family>::ReleaseClientSlot() {
  Filter* filter = m_pFilterContext;
  if (m_pClock != nullptr) {
    m_pClock->Release();
    m_pClock = nullptr;
  }
  if (VideoInfoIndex != static_cast<LONG>(Family::kNoSlot)) {
    filter->DetachVideoSlot(m_pKsPin->Id);
    m_pDevice->RleaseVideoBuffer(static_cast<ULONG>(filter->m_nChannel), static_cast<ULONG>(VideoInfoIndex));
    VideoInfoIndex = Family::kNoSlot;
  }
  if (counted && !decDone) {
    InterlockedDecrement(&filter->VideoPinRefCount);
    counted = 0;
    decDone = 1;
  }
  filter->SelectActiveVideoSlot();
}

template <class Family>
CCapturePinBase<Family>::~CCapturePinBase() {
  if (VideoInfoIndex == static_cast<LONG>(Family::kNoSlot)) return;
  AwaitFilterPasses();
  ReleaseClientSlot();
  // As at Stop: the channel's last client is gone.
  if (!m_pFilterContext->ChannelHasClient())
    m_pDevice->StopVideoChannel(static_cast<ULONG>(m_pFilterContext->m_nChannel));
}

template <class Family>
void CCapturePinBase<Family>::AwaitFilterPasses() {
  while (LoadShared(m_pFilterContext->inProcess) != 0) SleepOneMillisecond();
}

template <class Family>
NTSTATUS CCapturePinBase<Family>::SetDeviceState(KSSTATE to, KSSTATE from) {
  NTSTATUS status = STATUS_SUCCESS;
  switch (to) {
    case KSSTATE_STOP:
      m_nDropCount = 0;
      m_nPictureNumber = 0;
      if (m_pClock != nullptr) {
        m_pClock->Release();
        m_pClock = nullptr;
      }
      status = Stop(from);
      break;
    case KSSTATE_ACQUIRE:
      if (from == KSSTATE_STOP) {
        status = ReserveClientSlot();
        if (!NT_SUCCESS(status)) break;
        status = Acquire(from);
        if (!NT_SUCCESS(status)) ReleaseClientSlot();
      } else {
        status = Acquire(from);
      }
      break;
    case KSSTATE_PAUSE:
      status = Pause(from);
      break;
    case KSSTATE_RUN:
      status = Run(from);
      break;
  }
  if (NT_SUCCESS(status)) m_nState = to;
  return status;
}

}  // namespace forms
