// The video capture filter of board families 7 to 9: its Create with Match Input, its stream start and stop with the
// frame timer or the worker, the client slot it holds, and its processing pass. Included only by a family's
// instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/match_input.h"
#include "driver/forms/video/older_generation_filter.h"
#include "driver/lib/ks/capture_settings.h"

namespace forms {

template <class Family>
OlderGenerationFilter<Family>::OlderGenerationFilter(PKSFILTER filter)
    : m_dwSettings(CAPTURE_SETTINGS_DEFAULT),
      m_RangeCopy{},
      m_nComponentVersion(0),
      m_nChannel(0),
      Active(static_cast<LONG>(kNoSlot)),
      m_pDevice(static_cast<Device*>(KsFilterGetDevice(filter)->Context)),
      m_nStreamState(-1),
      m_bProcessThreadIdle(1),
      m_hProcessThread(nullptr),
      m_ProcessThreadExit{},
      m_bSlotBufferHeld(0),
      m_pKsFilter(filter),
      m_bStreamStopped(0),
      m_qwFrameInterval(0) {
  const KSCOMPONENTID* id = filter->Descriptor != nullptr ? filter->Descriptor->ComponentId : nullptr;
  if (id != nullptr) m_nComponentVersion = static_cast<LONG>(id->Version);
  if (m_nComponentVersion >= 1 && m_nComponentVersion <= static_cast<LONG>(Family::kMaxVideoChannels))
    m_nChannel = m_nComponentVersion - 1;
}

template <class Family>
OlderGenerationFilter<Family>::~OlderGenerationFilter() {
  m_FrameTimer.Stop();
  StopProcessThread();
  ReleaseSlot();
}

template <class Family>
void OlderGenerationFilter<Family>::Free(PVOID context) {
  delete static_cast<OlderGenerationFilter*>(context);
}

template <class Family>
NTSTATUS OlderGenerationFilter<Family>::DispatchCreate(PKSFILTER filter, PIRP) {
  auto* context = new (NonPagedPoolNx, Family::kFilterContextTag) OlderGenerationFilter(filter);
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  const NTSTATUS status = KsAddItemToObjectBag(filter->Bag, context, Free);
  if (!NT_SUCCESS(status)) {
    delete context;
    return status;
  }
  filter->Context = context;
  context->m_dwSettings = ReadCaptureSettings(KsFilterGetDevice(filter)->PhysicalDeviceObject,
                                              CAPTURE_SETTINGS_DEFAULT);
  ULONG width = 0, height = 0;
  if ((context->m_dwSettings & CAPTURE_SETTINGS_MATCH_INPUT) == 0 ||
      !Family::ReadInputSize(context->m_pDevice, static_cast<ULONG>(context->m_nChannel), &width, &height))
    return STATUS_SUCCESS;
  return MatchInputDataRanges(filter, Family::kDataRanges, context->m_RangeCopy, Family::kVideoRangeCount, width,
                              height, Family::kDescriptorEditTag);
}

// Only the capture pin's first process pin; the pin object decides what the buffer gets.
template <class Family>
NTSTATUS OlderGenerationFilter<Family>::DispatchProcess(PKSFILTER, PKSPROCESSPIN_INDEXENTRY index) {
  if (index == nullptr || index[0].Count == 0 || index[0].Pins == nullptr) return STATUS_PENDING;
  PKSPROCESSPIN processPin = index[0].Pins[0];
  if (processPin != nullptr && processPin->Pin != nullptr && processPin->Pin->Context != nullptr)
    static_cast<typename Family::Pin*>(processPin->Pin->Context)->Process(processPin);
  return STATUS_PENDING;
}

template <class Family>
NTSTATUS OlderGenerationFilter<Family>::ReserveSlot() {
  if (LoadShared(Active) != static_cast<LONG>(kNoSlot)) return STATUS_SUCCESS;
  const ULONG ch = static_cast<ULONG>(m_nChannel);
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot) {
    if (!m_pDevice->ClaimVideoSlot(ch, slot)) continue;
    // A failed allocation gives the claim back with whatever it took.
    if (m_pDevice->AllocVideoBuffer(ch, slot) != 0) return STATUS_INSUFFICIENT_RESOURCES;
    m_bSlotBufferHeld = 1;
    StoreShared(Active, static_cast<LONG>(slot));
    return STATUS_SUCCESS;
  }
  return STATUS_INSUFFICIENT_RESOURCES;
}

// Under the filter's processing mutex: no processing pass reads the slot's buffer while it is freed. The channel stops
// with the last slot given back: a stream stop left it running for a client that held one.
template <class Family>
void OlderGenerationFilter<Family>::ReleaseSlot() {
  const LONG slot = LoadShared(Active);
  if (slot == static_cast<LONG>(kNoSlot) || !m_bSlotBufferHeld) return;
  KsFilterAcquireProcessingMutex(m_pKsFilter);
  StoreShared(Active, static_cast<LONG>(kNoSlot));
  m_pDevice->RleaseVideoBuffer(static_cast<ULONG>(m_nChannel), static_cast<ULONG>(slot));
  m_bSlotBufferHeld = 0;
  KsFilterReleaseProcessingMutex(m_pKsFilter);
  if (!OtherSlotOfChannelAllocated()) m_pDevice->StopVideoChannel(static_cast<ULONG>(m_nChannel));
}

template <class Family>
void OlderGenerationFilter<Family>::StartStream(LONGLONG frameInterval) {
  if (m_nStreamState == 1) return;
  m_pDevice->StartVideoChannel(static_cast<ULONG>(m_nChannel));
  m_nStreamState = 1;
  StoreShared(m_bStreamStopped, 0);
  m_qwFrameInterval = frameInterval;
  if ((m_dwSettings & CAPTURE_SETTINGS_FIXED_FRAME_RATE) != 0)
    m_FrameTimer.Start(m_pKsFilter, frameInterval);
  else
    StartProcessThread();  // a worker that cannot start leaves the stream unpaced
}

// The channel stops unless another client of it holds a slot; this filter keeps its own slot until ReleaseSlot.
template <class Family>
void OlderGenerationFilter<Family>::StopStream() {
  if (InterlockedExchange(&m_bStreamStopped, 1) != 0) return;
  m_FrameTimer.Stop();
  StopProcessThread();
  if (!OtherSlotOfChannelAllocated()) m_pDevice->StopVideoChannel(static_cast<ULONG>(m_nChannel));
  m_nStreamState = 0;
}

template <class Family>
bool OlderGenerationFilter<Family>::OtherSlotOfChannelAllocated() {
  const ULONG ch = static_cast<ULONG>(m_nChannel);
  const LONG own = LoadShared(Active);
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot)
    if (static_cast<LONG>(slot) != own && m_pDevice->VideoSlotAllocated(ch, slot)) return true;
  return false;
}

// A kernel handle: the worker is started from an application's state change, and the handle must not land in that
// process's table.
template <class Family>
NTSTATUS OlderGenerationFilter<Family>::StartProcessThread() {
  if (LoadShared(m_bProcessThreadIdle) == 0) return STATUS_UNSUCCESSFUL;
  KeInitializeEvent(&m_ProcessThreadExit, SynchronizationEvent, FALSE);
  StoreShared(m_bProcessThreadIdle, 0);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
  const NTSTATUS status = PsCreateSystemThread(&m_hProcessThread, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr,
                                               ProcessThread, this);
  if (!NT_SUCCESS(status)) {
    m_hProcessThread = nullptr;
    StoreShared(m_bProcessThreadIdle, 1);  // nothing is waited for when the stream stops
  }
  return status;
}

// The worker is woken through its slot's event and waited for, then the thread itself, so that none of its lines
// still runs once the filter may be freed.
template <class Family>
void OlderGenerationFilter<Family>::StopProcessThread() {
  if (LoadShared(m_bProcessThreadIdle) != 0) return;
  StoreShared(m_bProcessThreadIdle, 1);
  const LONG slot = LoadShared(Active);
  if (slot != static_cast<LONG>(kNoSlot))
    KeSetEvent(&m_pDevice->m_VideoSlots[m_nChannel].Events[slot], IO_NO_INCREMENT, FALSE);
  KeWaitForSingleObject(&m_ProcessThreadExit, Executive, KernelMode, FALSE, nullptr);
  KeClearEvent(&m_ProcessThreadExit);
  if (m_hProcessThread != nullptr) {
    ZwWaitForSingleObject(m_hProcessThread, FALSE, nullptr);
    ZwClose(m_hProcessThread);
    m_hProcessThread = nullptr;
  }
}

template <class Family>
void OlderGenerationFilter<Family>::ProcessThread(PVOID context) {
  auto* filter = static_cast<OlderGenerationFilter*>(context);
  while (LoadShared(filter->m_bProcessThreadIdle) == 0) filter->ProcessOnce();
  KeSetEvent(&filter->m_ProcessThreadExit, IO_NO_INCREMENT, FALSE);
  PsTerminateSystemThread(STATUS_SUCCESS);
}

// One pass per frame landed in the filter's slot, or after one frame interval without one: a frame that landed while
// the pin could not take it (no read queued) signalled its event then, and without a later frame nothing else would
// hand it to the reader. While the board is stopped no frame lands: passes then come at the frame interval, each
// giving the application's next queued read back, so that none waits for ever.
template <class Family>
void OlderGenerationFilter<Family>::ProcessOnce() {
  const LONG slot = LoadShared(Active);
  LARGE_INTEGER interval;
  interval.QuadPart = m_qwFrameInterval > 0 ? -m_qwFrameInterval : -FrameTimer::kDefaultPeriod;
  if (slot == static_cast<LONG>(kNoSlot) || Family::BoardStopped(m_pDevice))
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
  else
    KeWaitForSingleObject(&m_pDevice->m_VideoSlots[m_nChannel].Events[slot], Executive, KernelMode, FALSE, &interval);
  if (LoadShared(m_bProcessThreadIdle) == 0) KsFilterAttemptProcessing(m_pKsFilter, FALSE);
}

}  // namespace forms
