// The video pin's state steps as family 1 takes them (`ReferencePinStates`): pacing from PAUSE, the output format
// published at RUN, and the drain before a slot is given back. Included only by the instantiation file of a family
// whose pins take these steps.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/pin_canvas_impl.h"
#include "driver/forms/video/poll_sleep.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace pin_states {

constexpr ULONG kLastPinDrainPolls = 2000;   // of 1 ms
constexpr ULONG kOtherPinsDrainPolls = 500;

}  // namespace pin_states

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Acquire(ReferencePinStates, KSSTATE from) {
  Filter* filter = m_pFilterContext;
  if (from == KSSTATE_PAUSE) {
    // Pacing serves every streaming pin of the filter: only the last one to step down stops it.
    if (m_bStreaming) {
      m_bStreaming = false;
      if (InterlockedDecrement(&filter->m_nStreamingPins) == 0) filter->StopStream();
    }
    return STATUS_SUCCESS;
  }
  InterlockedExchange(&filter->m_bFilterStopping, 0);
  m_nReadIndex = 0;
  m_nLastBuffer = -1;
  // What a Stop kept for a pass still inside the filter goes once that pass has left.
  if (m_pCanvas != nullptr || m_pFrameBuffer != nullptr) {
    AwaitFilterPasses();
    FreeMessageBuffers();
  }
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  m_pFrameBuffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, bmi.biSizeImage, Family::kPinBufferTag));
  if (m_pFrameBuffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  m_bHwProcAmp = Family::HwProcAmp(m_pDevice);
  NTSTATUS status = CreatePinCanvas(this);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(m_pFrameBuffer, Family::kPinBufferTag);
    m_pFrameBuffer = nullptr;
  }
  return status;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Pause(ReferencePinStates, KSSTATE from) {
  if (from == KSSTATE_ACQUIRE) {
    m_nNoVideoFrames = 0;
    if (!m_bStreaming) {
      m_bStreaming = true;
      InterlockedIncrement(&m_pFilterContext->m_nStreamingPins);
    }
    m_pFilterContext->StartStream(m_pVideoInfo->AvgTimePerFrame);
  } else {
    m_pFilterContext->Pause();
  }
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Run(ReferencePinStates, KSSTATE from) {
  if (from != KSSTATE_PAUSE) return STATUS_SUCCESS;
  m_nReadIndex = 0;
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const LONGLONG interval = m_pVideoInfo->AvgTimePerFrame;
  auto& published = Family::ChannelFormatOf(m_pDevice, static_cast<ULONG>(m_pFilterContext->m_nChannel));
  StoreShared(published.OutputWidth, static_cast<ULONG>(bmi.biWidth));
  StoreShared(published.OutputHeight, static_cast<ULONG>(bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight));
  StoreShared(published.OutputRate, static_cast<ULONG>(10000000 / interval));
  m_bRgbBottomUp = bmi.biHeight > 0 && m_nOutputFormat == kOutputRgb ? 1 : 0;
  m_pFilterContext->StartStream(interval);
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Stop(ReferencePinStates, KSSTATE from) {
  using pin_states::PinId;
  Filter* filter = m_pFilterContext;
  LONG ref = LoadShared(filter->VideoPinRefCount);
  if (m_bStreaming) {
    m_bStreaming = false;
    InterlockedDecrement(&filter->m_nStreamingPins);
  }
  if (counted && !decDone) {
    ref = InterlockedDecrement(&filter->VideoPinRefCount);
    counted = 0;
    decDone = 1;
    if (ref < 0) DbgPrint(Family::kLogRefCountNegative, PinId(m_pKsPin), ref);
  } else {
    DbgPrint(Family::kLogStopIgnored, PinId(m_pKsPin), counted, decDone, ref);
  }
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

template <class Family>
void CVideoCapturePin<Family>::FreeMessageBuffers() {
  DestroyPinCanvas(this);
  if (m_pFrameBuffer != nullptr) {
    ExFreePoolWithTag(m_pFrameBuffer, Family::kPinBufferTag);
    m_pFrameBuffer = nullptr;
  }
}

}  // namespace forms
