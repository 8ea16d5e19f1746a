// The video pin's state steps that every kind of pin takes: leaving PAUSE, taking the message-frame buffer and
// canvas at ACQUIRE, entering PAUSE, publishing the output at RUN, and freeing the buffers. Included only by a
// family's instantiation file, through the file of its pins' state steps.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/fill_steps.h"
#include "driver/forms/video/pin_canvas_impl.h"
#include "driver/forms/video/video_pin.h"

namespace forms {

template <class Family>
void CVideoCapturePin<Family>::StepDownFromPause() {
  // Pacing serves every streaming pin of the filter: only the last one to step down stops it.
  if (m_bStreaming) {
    m_bStreaming = false;
    if (InterlockedDecrement(&m_pFilterContext->m_nStreamingPins) == 0) m_pFilterContext->StopStream();
  }
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::TakeMessageBuffers() {
  // A family that refuses some outputs at ACQUIRE does so before anything is taken for them.
  if constexpr (requires { Family::RefuseOutput(this); }) {
    const NTSTATUS refusal = Family::RefuseOutput(this);
    if (!NT_SUCCESS(refusal)) return refusal;
  }
  m_nLastBuffer = -1;
  FrameCache::ForgetLastFrame();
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
NTSTATUS CVideoCapturePin<Family>::PauseSteps(KSSTATE from) {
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
void CVideoCapturePin<Family>::PublishOutputAndStart() {
  FrameCache::ForgetLastFrame();
  const ULONG channel = static_cast<ULONG>(m_pFilterContext->m_nChannel);
  m_nReadIndex = 0;
  // A family without capture buffers (the forms' own test families) reads from 0.
  if constexpr (requires { Family::kCaptureBuffersPerSlot; })
    if (VideoInfoIndex < static_cast<LONG>(Family::kNoSlot))
      m_nReadIndex = ResumeReadIndex(this, channel, static_cast<ULONG>(VideoInfoIndex));
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const LONGLONG interval = m_pVideoInfo->AvgTimePerFrame;
  auto& published = Family::ChannelFormatOf(m_pDevice, channel);
  StoreShared(published.OutputWidth, static_cast<ULONG>(bmi.biWidth));
  StoreShared(published.OutputHeight, static_cast<ULONG>(bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight));
  StoreShared(published.OutputRate, static_cast<ULONG>(10000000 / interval));
  m_bRgbBottomUp = bmi.biHeight > 0 && m_nOutputFormat == kOutputRgb ? 1 : 0;
  m_pFilterContext->StartStream(interval);
}

template <class Family>
LONG CVideoCapturePin<Family>::LeaveStreamingAndGiveBackCount() {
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
    if (pin_states::LogsSlotTaking<typename Family::PinStates>() && ref < 0)
      DbgPrint(Family::kLogRefCountNegative, pin_states::PinId(m_pKsPin), ref);
  } else if constexpr (pin_states::LogsSlotTaking<typename Family::PinStates>()) {
    DbgPrint(Family::kLogStopIgnored, pin_states::PinId(m_pKsPin), counted, decDone, ref);
  }
  return ref;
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
