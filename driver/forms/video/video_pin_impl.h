// The video pin form's creation and its tolerant format negotiation (intersection and SetDataFormat), and the
// dispatch to the family's kind of negotiation. Included only by a family's instantiation file.
#pragma once

#include "driver/common/ks_guids.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_pin.h"

namespace forms {
namespace pin_format {

constexpr ULONG kVideoInfoOffset = offsetof(KS_DATARANGE_VIDEO, VideoInfoHeader);        // 208
constexpr ULONG kVideoInfoFixedBytes = offsetof(KS_VIDEOINFOHEADER, bmiHeader);         // 48
constexpr ULONG kStreamHeaderWithFrameInfo = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);  // 128

inline bool IsNv12(const KS_BITMAPINFOHEADER& bmi) { return bmi.biCompression == ks_guids::kFourccNv12; }

inline ULONG AbsoluteHeight(const KS_BITMAPINFOHEADER& bmi) {
  return static_cast<ULONG>(bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight);
}

// The output format whose rows a stream buffer of this bitmap header holds, as the frame fill numbers them.
inline ULONG OutputFormatOf(const KS_BITMAPINFOHEADER& bmi) {
  if (IsNv12(bmi)) return kOutputNv12;
  if (bmi.biCompression == ks_guids::kFourccYuy2) return kOutputYuy2;
  return bmi.biCompression == 0 ? kOutputRgb : kOutputOther;
}

// A format the pin can deliver: a whole bitmap header, a positive frame interval, top-down rows only where the
// format has them, and (once the image size is the caller's to keep) an image size that holds the frame and no more
// than its rows at the widest pitch a buffer can be given: the work buffer of that size is allocated at ACQUIRE.
// Checked before anything is allocated for it.
inline NTSTATUS ValidateVideoInfo(const KS_VIDEOINFOHEADER& info, bool checkImageSize) {
  const KS_BITMAPINFOHEADER& bmi = info.bmiHeader;
  if (bmi.biSize < sizeof(KS_BITMAPINFOHEADER) || bmi.biWidth <= 0 || bmi.biHeight == 0) return STATUS_INVALID_PARAMETER;
  if (info.AvgTimePerFrame <= 0) return STATUS_INVALID_PARAMETER;
  const bool yuv = IsNv12(bmi) || bmi.biCompression == ks_guids::kFourccYuy2;
  if (yuv && bmi.biHeight < 0) return STATUS_INVALID_PARAMETER;
  if (!checkImageSize) return STATUS_SUCCESS;
  const ULONGLONG pixels = static_cast<ULONGLONG>(bmi.biWidth) * AbsoluteHeight(bmi);
  const ULONGLONG need = IsNv12(bmi) ? pixels * 3 / 2 : pixels * (bmi.biBitCount / 8);
  if (need > 0xFFFFFFFFull || bmi.biSizeImage < need) return STATUS_INVALID_PARAMETER;
  if (bmi.biSizeImage > LargestOutputImage(static_cast<ULONG>(bmi.biWidth), AbsoluteHeight(bmi), OutputFormatOf(bmi),
                                           bmi.biBitCount))
    return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

// The video info of the format a pin is given, where the pin's filter and device have their contexts and the format
// is a video-info one that holds at least the fixed header; else the status SetFormat answers with (`*info` null).
inline NTSTATUS ConnectionVideoInfo(PKSPIN pin, const KS_VIDEOINFOHEADER** info) {
  *info = nullptr;
  PKSFILTER filter = KsPinGetParentFilter(pin);
  PKSDEVICE device = KsPinGetDevice(pin);
  if (filter == nullptr || device == nullptr || device->Context == nullptr || filter->Context == nullptr)
    return STATUS_INVALID_PARAMETER;
  const PKSDATAFORMAT format = pin->ConnectionFormat;
  if (!IsEqualGUID(format->Specifier, ks_guids::kSpecifierVideoInfo) ||
      format->FormatSize < sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER))
    return STATUS_NO_MATCH;
  *info = reinterpret_cast<const KS_VIDEOINFOHEADER*>(format + 1);
  return STATUS_SUCCESS;
}

// The image size an intersection answers with: NV12 at 12 bits a pixel, other formats in rows rounded up to 4 bytes.
inline ULONGLONG IntersectedImageBytes(const KS_BITMAPINFOHEADER& bmi) {
  const ULONGLONG width = static_cast<ULONG>(bmi.biWidth);
  const ULONGLONG height = AbsoluteHeight(bmi);
  if (IsNv12(bmi)) return width * height * 3 / 2;
  return (bmi.biBitCount * width + 31) / 32 * 4 * height;
}

}  // namespace pin_format

template <class Family>
CCapturePinBase<Family>::CCapturePinBase(PKSPIN pin, Device* device, Filter* filter)
    : m_pKsPin(pin), m_pDevice(device), m_pFilterContext(filter) {}

template <class Family>
CVideoCapturePin<Family>::CVideoCapturePin(PKSPIN pin, Device* device, Filter* filter) : Base(pin, device, filter) {}

template <class Family>
CVideoCapturePin<Family>::~CVideoCapturePin() {
  // A Stop whose drain timed out kept the message-frame buffer (the canvas over it belongs to the pin's bag).
  if (m_pFrameBuffer != nullptr) {
    AwaitFilterPasses();
    ExFreePoolWithTag(m_pFrameBuffer, Family::kPinBufferTag);
  }
  // The work frames go with their base.
}

template <class Family>
void CVideoCapturePin<Family>::Free(PVOID object) {
  delete static_cast<Base*>(object);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::DispatchCreate(PKSPIN pin, PIRP irp) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  auto* filterContext = static_cast<Filter*>(filter->Context);
  auto* object = new (NonPagedPoolNx, Family::kPinTag)
      CVideoCapturePin(pin, static_cast<Device*>(KsPinGetDevice(pin)->Context), filterContext);
  if (object == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = KsAddItemToObjectBag(pin->Bag, object, Free);
  if (!NT_SUCCESS(status)) {
    delete object;
    return status;
  }
  pin->Context = object;

  if (object->CaptureConnectionFormat() == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  status = KsEdit(pin, &pin->Descriptor, Family::kPinDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSPIN_DESCRIPTOR_EX*>(pin->Descriptor);
  status = KsEdit(pin, &descriptor->AllocatorFraming, Family::kPinDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  // Two frames of exactly the negotiated image size.
  auto* framing = const_cast<KSALLOCATOR_FRAMING_EX*>(descriptor->AllocatorFraming);
  const ULONG imageSize = object->m_pVideoInfo->bmiHeader.biSizeImage;
  framing->FramingItem[0].Frames = 2;
  framing->FramingItem[0].PhysicalRange.MinFrameSize = imageSize;
  framing->FramingItem[0].PhysicalRange.MaxFrameSize = imageSize;
  framing->FramingItem[0].PhysicalRange.Stepping = 0;
  framing->FramingItem[0].FramingRange.Range.MinFrameSize = imageSize;
  framing->FramingItem[0].FramingRange.Range.MaxFrameSize = imageSize;
  framing->FramingItem[0].FramingRange.Range.Stepping = 0;
  pin->StreamHeaderSize = pin_format::kStreamHeaderWithFrameInfo;
  return status;
}

template <class Family>
PKS_VIDEOINFOHEADER CVideoCapturePin<Family>::CaptureConnectionFormat() {
  const auto* format = reinterpret_cast<const UCHAR*>(m_pKsPin->ConnectionFormat);
  const auto* source = reinterpret_cast<const KS_VIDEOINFOHEADER*>(format + sizeof(KSDATAFORMAT));
  const ULONG bytes = source->bmiHeader.biSize + pin_format::kVideoInfoFixedBytes;
  auto* copy = static_cast<PKS_VIDEOINFOHEADER>(ExAllocatePoolWithTag(NonPagedPoolNx, bytes, Family::kPinFormatTag));
  if (copy == nullptr) return nullptr;
  if (!NT_SUCCESS(KsAddItemToObjectBag(m_pKsPin->Bag, copy, nullptr))) {
    ExFreePoolWithTag(copy, Family::kPinFormatTag);
    return nullptr;
  }
  RtlCopyMemory(copy, source, bytes);
  if constexpr (FormatNegotiation::kMendsNv12Header) FixNV12VideoInfo(copy);
  // The superseded copy goes at once, so that format changes do not pile up in the bag.
  if (m_pVideoInfo != nullptr) {
    AwaitFilterPasses();
    KsRemoveItemFromObjectBag(m_pKsPin->Bag, m_pVideoInfo, TRUE);
  }
  m_pVideoInfo = copy;
  return copy;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                                    PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                                    PULONG dataSize) {
  return Intersect(FormatNegotiation{}, irp, callerRange, descriptorRange, bufferSize, data, dataSize);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat,
                                                     PKSMULTIPLE_ITEM oldAttributes, const KSDATARANGE* dataRange,
                                                     const KSATTRIBUTE_LIST* attributeRange) {
  return SetFormat(FormatNegotiation{}, pin, oldFormat, dataRange);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Intersect(TolerantFormats, PIRP irp, PKSDATARANGE callerRange,
                                             PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                             PULONG dataSize) {
  using namespace pin_format;
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  if (filter == nullptr) return STATUS_UNSUCCESSFUL;
  const ULONG version = filter->Descriptor->ComponentId != nullptr ? filter->Descriptor->ComponentId->Version : 0;
  if (version < 1 || version > Family::kMaxVideoChannels || KsFilterGetDevice(filter)->Context == nullptr)
    return STATUS_INVALID_PARAMETER;

  const auto* caller = reinterpret_cast<const KS_DATARANGE_VIDEO*>(callerRange);
  const auto* offered = reinterpret_cast<const KS_DATARANGE_VIDEO*>(descriptorRange);
  if (!IsEqualGUID(callerRange->Specifier, ks_guids::kSpecifierVideoInfo) ||
      !IsEqualGUID(descriptorRange->Specifier, ks_guids::kSpecifierVideoInfo) ||
      callerRange->FormatSize < sizeof(KS_DATARANGE_VIDEO) ||
      caller->bFixedSizeSamples != offered->bFixedSizeSamples ||
      caller->bTemporalCompression != offered->bTemporalCompression ||
      caller->StreamDescriptionFlags != offered->StreamDescriptionFlags ||
      caller->MemoryAllocationFlags != offered->MemoryAllocationFlags)
    return STATUS_NO_MATCH;

  const KS_BITMAPINFOHEADER& bmi = caller->VideoInfoHeader.bmiHeader;
  const ULONGLONG headerEnd = static_cast<ULONGLONG>(kVideoInfoOffset) + kVideoInfoFixedBytes + bmi.biSize;
  if (headerEnd > callerRange->FormatSize) return STATUS_INVALID_PARAMETER;
  if (!NT_SUCCESS(ValidateVideoInfo(caller->VideoInfoHeader, false))) return STATUS_INVALID_PARAMETER;
  // The answer's image size is a 32-bit field: a caller's width and height whose frame does not fit are refused.
  if (IntersectedImageBytes(bmi) > 0xFFFFFFFFull) return STATUS_INVALID_PARAMETER;

  const ULONG videoInfoBytes = kVideoInfoFixedBytes + bmi.biSize;
  const ULONG resultSize = sizeof(KSDATAFORMAT) + videoInfoBytes;
  if (bufferSize == 0) {
    *dataSize = resultSize;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferSize < resultSize) return STATUS_BUFFER_TOO_SMALL;

  auto* format = static_cast<PKSDATAFORMAT>(data);
  RtlCopyMemory(format, descriptorRange, sizeof(KSDATAFORMAT));
  format->FormatSize = resultSize;
  auto* info = reinterpret_cast<PKS_VIDEOINFOHEADER>(format + 1);
  RtlCopyMemory(info, &caller->VideoInfoHeader, videoInfoBytes);
  FixNV12VideoInfo(info);
  KS_BITMAPINFOHEADER& out = info->bmiHeader;
  out.biSizeImage = static_cast<ULONG>(IntersectedImageBytes(out));
  format->SampleSize = out.biSizeImage;
  *dataSize = resultSize;
  return STATUS_SUCCESS;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::SetFormat(TolerantFormats, PKSPIN pin, PKSDATAFORMAT oldFormat,
                                             const KSDATARANGE* dataRange) {
  using namespace pin_format;
  const KS_VIDEOINFOHEADER* info = nullptr;
  NTSTATUS status = ConnectionVideoInfo(pin, &info);
  if (!NT_SUCCESS(status)) return status;
  const KS_BITMAPINFOHEADER& bmi = info->bmiHeader;
  const ULONGLONG formatEnd = static_cast<ULONGLONG>(bmi.biSize) + kVideoInfoFixedBytes + sizeof(KSDATAFORMAT);
  if (formatEnd > pin->ConnectionFormat->FormatSize) return STATUS_INVALID_PARAMETER;

  const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(dataRange);
  const KS_BITMAPINFOHEADER& wanted = range->VideoInfoHeader.bmiHeader;
  if (bmi.biWidth != wanted.biWidth || AbsoluteHeight(bmi) != AbsoluteHeight(wanted) ||
      bmi.biCompression != wanted.biCompression)
    return STATUS_NO_MATCH;
  status = ValidateVideoInfo(*info, true);
  if (!NT_SUCCESS(status)) return status;
  return oldFormat == nullptr ? STATUS_SUCCESS : ChangeStoppedPinFormat(pin);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::ChangeStoppedPinFormat(PKSPIN pin) {
  auto* object = static_cast<CVideoCapturePin*>(pin->Context);
  if (object == nullptr || object->m_nState != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
  return object->ChangeFormat(typename Family::PinStates{});
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::ChangeFormat(ReferencePinStates) {
  return CaptureConnectionFormat() != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  return static_cast<Base*>(pin->Context)->SetDeviceState(to, from);
}

}  // namespace forms
