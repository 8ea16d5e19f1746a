// The video pin's strict format negotiation (`StrictFormats`): an intersection that answers only a caller whose caps
// are the offered range's own, and a SetDataFormat that takes only the range's exact geometry and publishes the
// accepted format as the channel's output. Included only by the instantiation file of a family that names it.
#pragma once

#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/strict_intersection.h"
#include "driver/forms/video/video_pin_impl.h"

namespace forms {
namespace strict_format {

// What the pin delivers in NV12 is 12 bits a pixel: a header naming another depth would size buffers by it.
inline bool Nv12DepthHolds(const KS_BITMAPINFOHEADER& bmi) {
  return !pin_format::IsNv12(bmi) || bmi.biBitCount == 12;
}

}  // namespace strict_format

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Intersect(StrictFormats, PIRP irp, PKSDATARANGE callerRange,
                                             PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                             PULONG dataSize) {
  using namespace strict_format;
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  if (filter == nullptr) return STATUS_UNSUCCESSFUL;
  const ULONG version = filter->Descriptor->ComponentId != nullptr ? filter->Descriptor->ComponentId->Version : 0;
  PKSDEVICE device = KsFilterGetDevice(filter);
  if (version < 1 || version > Family::kMaxVideoChannels || device == nullptr || device->Context == nullptr)
    return STATUS_INVALID_PARAMETER;

  return AnswerStrictIntersection(callerRange, descriptorRange, bufferSize, data, dataSize);
}

template <class Family>
NTSTATUS CVideoCapturePin<Family>::SetFormat(StrictFormats, PKSPIN pin, PKSDATAFORMAT oldFormat,
                                             const KSDATARANGE* dataRange) {
  using namespace strict_format;
  const KS_VIDEOINFOHEADER* info = nullptr;
  NTSTATUS status = pin_format::ConnectionVideoInfo(pin, &info);
  if (!NT_SUCCESS(status)) return status;
  const KS_BITMAPINFOHEADER& bmi = info->bmiHeader;
  const ULONG formatSize = pin->ConnectionFormat->FormatSize;
  if (bmi.biSize > kLargestHeaderSize ||
      formatSize < static_cast<ULONGLONG>(sizeof(KSDATAFORMAT)) + kVideoInfoFixedBytes + bmi.biSize)
    return STATUS_INVALID_PARAMETER;

  // Only the range's own geometry: a bottom-up range is not taken top-down.
  const KS_BITMAPINFOHEADER& wanted = reinterpret_cast<const KS_DATARANGE_VIDEO*>(dataRange)->VideoInfoHeader.bmiHeader;
  if (bmi.biWidth != wanted.biWidth || bmi.biHeight != wanted.biHeight || bmi.biCompression != wanted.biCompression)
    return STATUS_NO_MATCH;
  // A whole header, a positive frame interval, an image size that holds the frame (NV12's 3/2 bytes a pixel at 12
  // bits, as the fill writes it) and no more than the widest rows a buffer is given.
  status = pin_format::ValidateVideoInfo(*info, true);
  if (!NT_SUCCESS(status)) return status;
  if (!Nv12DepthHolds(bmi)) return STATUS_INVALID_PARAMETER;

  if (oldFormat != nullptr) {
    status = ChangeStoppedPinFormat(pin);
    if (!NT_SUCCESS(status)) return status;
  }

  // The board scales to the output of the channel's connected format; the input monitor keeps it in step.
  const auto* filterContext = static_cast<const Filter*>(KsPinGetParentFilter(pin)->Context);
  auto& published = Family::ChannelFormatOf(static_cast<Device*>(KsPinGetDevice(pin)->Context),
                                            static_cast<ULONG>(filterContext->m_nChannel));
  StoreShared(published.OutputWidth, static_cast<ULONG>(bmi.biWidth));
  StoreShared(published.OutputHeight, pin_format::AbsoluteHeight(bmi));
  StoreShared(published.OutputRate, static_cast<ULONG>(10000000 / info->AvgTimePerFrame));
  return STATUS_SUCCESS;
}

}  // namespace forms
