// Board family 7's capture pin: its creation, format checks and states.
#include "driver/families/f7/video/video_pin.h"

#include "driver/common/ks_guids.h"
#include "driver/common/pool_tag.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/strict_intersection.h"

namespace family7 {
namespace {

constexpr ULONG kPinTag = PoolTag("KCNw");
constexpr ULONG kPinDescriptorTag = PoolTag("ShCa");  // the pin's copy of its descriptor and framing
constexpr ULONG kFormatTag = PoolTag("SDs\0");        // the format copy and the last frame
constexpr ULONG kCanvasTag = PoolTag("IsyY");
constexpr ULONG kVideoInfoFixedBytes = forms::strict_format::kVideoInfoFixedBytes;  // 48
constexpr ULONG kSmallestFormat = sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER);  // 152

ULONG AbsoluteHeight(LONG height) { return static_cast<ULONG>(height < 0 ? -static_cast<LONGLONG>(height) : height); }

}  // namespace

NTSTATUS CVideoCapturePin::DispatchCreate(PKSPIN pin, PIRP) {
  auto* filter = static_cast<CVideoCaptureFilter*>(KsPinGetParentFilter(pin)->Context);
  auto* object = new (NonPagedPoolNx, kPinTag)
      CVideoCapturePin(pin, static_cast<Device*>(KsPinGetDevice(pin)->Context), filter);
  if (object == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Without it, a 12-bit input that is scaled gives message frames.
  object->m_pDecodeBuffer = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, Description::kCaptureBufferSize));
  NTSTATUS status = KsAddItemToObjectBag(pin->Bag, object, Free);
  if (!NT_SUCCESS(status)) {
    delete object;
    return status;
  }
  pin->Context = object;
  if (object->CaptureConnectionFormat() == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  status = KsEdit(pin, &pin->Descriptor, kPinDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSPIN_DESCRIPTOR_EX*>(pin->Descriptor);
  status = KsEdit(pin, &descriptor->AllocatorFraming, kPinDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  // Two frames of exactly the negotiated image size.
  auto* framing = const_cast<KSALLOCATOR_FRAMING_EX*>(descriptor->AllocatorFraming);
  const ULONG imageSize = object->m_pVideoInfo->bmiHeader.biSizeImage;
  framing->FramingItem[0].Frames = 2;
  framing->FramingItem[0].PhysicalRange = {imageSize, imageSize, 0};
  framing->FramingItem[0].FramingRange.Range = {imageSize, imageSize, 0};
  return STATUS_SUCCESS;
}

CVideoCapturePin::~CVideoCapturePin() {
  FreeFrameBuffers();
  if (m_pDecodeBuffer != nullptr) ExFreePool(m_pDecodeBuffer);
}

void CVideoCapturePin::Free(PVOID context) { delete static_cast<CVideoCapturePin*>(context); }

// A copy of the connection format's video info header in the pin's bag, in place of the one before; null, with
// m_pVideoInfo as it was, when none can be had.
PKS_VIDEOINFOHEADER CVideoCapturePin::CaptureConnectionFormat() {
  const auto* source = reinterpret_cast<const KS_VIDEOINFOHEADER*>(m_pKsPin->ConnectionFormat + 1);
  const ULONG bytes = kVideoInfoFixedBytes + source->bmiHeader.biSize;
  auto* copy = static_cast<PKS_VIDEOINFOHEADER>(ExAllocatePoolWithTag(NonPagedPoolNx, bytes, kFormatTag));
  if (copy == nullptr) return nullptr;
  if (!NT_SUCCESS(KsAddItemToObjectBag(m_pKsPin->Bag, copy, nullptr))) {
    ExFreePoolWithTag(copy, kFormatTag);
    return nullptr;
  }
  RtlCopyMemory(copy, source, bytes);
  // The superseded copy goes at once, so that format changes do not pile up in the bag; a pass of the filter never
  // reads it meanwhile.
  const PKSFILTER filter = KsPinGetParentFilter(m_pKsPin);
  KsFilterAcquireProcessingMutex(filter);
  const PKS_VIDEOINFOHEADER superseded = m_pVideoInfo;
  m_pVideoInfo = copy;
  KsFilterReleaseProcessingMutex(filter);
  if (superseded != nullptr) KsRemoveItemFromObjectBag(m_pKsPin->Bag, superseded, TRUE);
  return copy;
}

// Answered from the ranges alone: the filter and channel play no part.
NTSTATUS CVideoCapturePin::IntersectHandler(PVOID, PIRP, PKSP_PIN, PKSDATARANGE callerRange,
                                            PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                            PULONG dataSize) {
  return forms::strict_format::AnswerStrictIntersection(callerRange, descriptorRange, bufferSize, data, dataSize);
}

// Only a range's own geometry, in a whole header, with an image size that holds the frame and no more than the
// intersection's answer for it (the last frame kept for the pin is that large).
NTSTATUS CVideoCapturePin::DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM,
                                             const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST*) {
  const PKSDATAFORMAT format = pin->ConnectionFormat;
  if (!IsEqualGUID(format->Specifier, ks_guids::kSpecifierVideoInfo) || format->FormatSize < kSmallestFormat)
    return STATUS_NO_MATCH;
  const KS_VIDEOINFOHEADER& info = *reinterpret_cast<const KS_VIDEOINFOHEADER*>(format + 1);
  const KS_BITMAPINFOHEADER& bmi = info.bmiHeader;
  // The pin's pacing and the frames' durations come from the frame interval: one of 0 or less has no rate.
  if (bmi.biSize < sizeof(KS_BITMAPINFOHEADER) || info.AvgTimePerFrame <= 0 ||
      static_cast<ULONGLONG>(bmi.biSize) + sizeof(KSDATAFORMAT) + kVideoInfoFixedBytes > format->FormatSize)
    return STATUS_INVALID_PARAMETER;
  const KS_BITMAPINFOHEADER& wanted = reinterpret_cast<const KS_DATARANGE_VIDEO*>(dataRange)->VideoInfoHeader.bmiHeader;
  if (bmi.biWidth != wanted.biWidth || bmi.biHeight != wanted.biHeight || bmi.biCompression != wanted.biCompression)
    return STATUS_NO_MATCH;
  const ULONGLONG pixels = static_cast<ULONGLONG>(static_cast<ULONG>(bmi.biWidth)) * AbsoluteHeight(bmi.biHeight);
  const ULONGLONG need = pixels * (bmi.biBitCount / 8);
  const LONGLONG answered = forms::strict_format::ImageBytesOf(bmi);
  if (pixels > 0xFFFFFFFFull || need > 0xFFFFFFFFull || bmi.biSizeImage < need || answered < 0 ||
      bmi.biSizeImage > static_cast<ULONGLONG>(answered))
    return STATUS_INVALID_PARAMETER;
  if (oldFormat == nullptr) return STATUS_SUCCESS;
  auto* object = static_cast<CVideoCapturePin*>(pin->Context);
  if (object == nullptr || object->m_nState != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
  return object->CaptureConnectionFormat() != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS CVideoCapturePin::DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  auto* object = static_cast<CVideoCapturePin*>(pin->Context);
  return object != nullptr ? object->SetDeviceState(to, from) : STATUS_INVALID_DEVICE_STATE;
}

// STOP to ACQUIRE checks the format first, then takes the filter's slot, the clock, the last frame and the canvas; a
// refusal on the way gives back what was taken, as no STOP follows a refused transition.
NTSTATUS CVideoCapturePin::SetDeviceState(KSSTATE to, KSSTATE from) {
  NTSTATUS status = STATUS_SUCCESS;
  switch (to) {
    case KSSTATE_STOP:
      m_nDropCount = 0;
      m_nPictureNumber = 0;
      if (m_pClock != nullptr) {
        m_pClock->Release();
        m_pClock = nullptr;
      }
      status = Stop();
      break;
    case KSSTATE_ACQUIRE:
      if (from == KSSTATE_STOP) {
        const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
        if (bmi.biBitCount != 16 || bmi.biCompression != ks_guids::kFourccYuy2) return STATUS_INVALID_PARAMETER;
        status = m_pFilterContext->ReserveSlot();
        if (!NT_SUCCESS(status)) return status;
        KsPinGetReferenceClockInterface(m_pKsPin, &m_pClock);
        status = Acquire(from);
        if (!NT_SUCCESS(status)) {
          if (m_pClock != nullptr) {
            m_pClock->Release();
            m_pClock = nullptr;
          }
          FreeFrameBuffers();
          m_pFilterContext->ReleaseSlot();
        }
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

NTSTATUS CVideoCapturePin::Acquire(KSSTATE from) {
  if (from == KSSTATE_PAUSE) {
    m_pFilterContext->StopStream();
    return STATUS_SUCCESS;
  }
  m_nLastFrameBytes = 0;
  const ULONG imageSize = m_pVideoInfo->bmiHeader.biSizeImage;
  m_pLastFrame = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, imageSize, kFormatTag));
  if (m_pLastFrame == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  m_pCanvas = new (NonPagedPoolNx, kCanvasTag) Canvas(static_cast<ULONG>(bmi.biWidth), AbsoluteHeight(bmi.biHeight));
  if (m_pCanvas == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  m_pCanvas->SetBuffer(m_pLastFrame);
  return STATUS_SUCCESS;
}

NTSTATUS CVideoCapturePin::Pause(KSSTATE from) {
  if (from == KSSTATE_ACQUIRE) m_pFilterContext->StartStream(m_pVideoInfo->AvgTimePerFrame);
  return STATUS_SUCCESS;
}

NTSTATUS CVideoCapturePin::Run(KSSTATE from) {
  if (from == KSSTATE_PAUSE) {
    m_nLastFrameBytes = 0;
    m_pFilterContext->StartStream(m_pVideoInfo->AvgTimePerFrame);
  }
  return STATUS_SUCCESS;
}

// The stream stops (if it still runs), then the slot, last frame and canvas go; the filter's processing mutex keeps
// them from going under a processing pass.
NTSTATUS CVideoCapturePin::Stop() {
  m_pFilterContext->StopStream();
  m_pFilterContext->ReleaseSlot();
  KsFilterAcquireProcessingMutex(KsPinGetParentFilter(m_pKsPin));
  FreeFrameBuffers();
  KsFilterReleaseProcessingMutex(KsPinGetParentFilter(m_pKsPin));
  return STATUS_SUCCESS;
}

void CVideoCapturePin::FreeFrameBuffers() {
  delete m_pCanvas;
  m_pCanvas = nullptr;
  if (m_pLastFrame != nullptr) ExFreePoolWithTag(m_pLastFrame, kFormatTag);
  m_pLastFrame = nullptr;
  m_nLastFrameBytes = 0;
}

}  // namespace family7
