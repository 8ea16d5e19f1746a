// The video filter's property handlers. Included only by a family's instantiation file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_properties.h"

namespace forms {
namespace video_properties {

// The channel a request is for: its filter's component Version - 1, or -1.
template <class Family>
LONG ChannelOfRequest(PIRP irp) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  // A filter descriptor may carry no component ID, so the pointer is tested before Version is read
  // through it.
  if (filter == nullptr || filter->Descriptor->ComponentId == nullptr) return -1;
  const ULONG version = filter->Descriptor->ComponentId->Version;
  // Version is unsigned, so 0 has to be turned away before the subtraction. If kMaxVideoChannels
  // were 4, versions 1 to 4 would give channels 0 to 3, and 0 or 5 would give -1.
  return version >= 1 && version <= Family::kMaxVideoChannels ? static_cast<LONG>(version) - 1 : -1;
}

// Walks from the request's filter to its KS device and takes that device's Context, which must
// hold a Family::Device because the cast checks nothing. Callers must handle null.
template <class Family>
typename Family::Device* DeviceOfRequest(PIRP irp) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  PKSDEVICE device = filter != nullptr ? KsFilterGetDevice(filter) : nullptr;
  return device != nullptr ? static_cast<typename Family::Device*>(device->Context) : nullptr;
}

}  // namespace video_properties

// Answers from the shared word that Family::PictureControl picks for the channel and property ID,
// the same lookup the set handler stores through.
template <class Family>
NTSTATUS VideoFilterProperties<Family>::GetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  if (irp == nullptr || request == nullptr || data == nullptr) return STATUS_UNSUCCESSFUL;
  const LONG channel = video_properties::ChannelOfRequest<Family>(irp);
  // Must come before the cast to ULONG below, which would turn -1 into 4294967295.
  if (channel < 0) return STATUS_UNSUCCESSFUL;
  auto* device = video_properties::DeviceOfRequest<Family>(irp);
  if (device == nullptr) return STATUS_DEVICE_NOT_CONNECTED;
  volatile LONG* value = Family::PictureControl(device, static_cast<ULONG>(channel), request->Id);
  if (value == nullptr) return STATUS_UNSUCCESSFUL;
  auto* answer = static_cast<PKSPROPERTY_VIDEOPROCAMP_S>(data);
  answer->Value = LoadShared(*value);
  // Flags and Capabilities both name manual alone, so no automatic mode is offered.
  answer->Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  answer->Capabilities = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  irp->IoStatus.Information = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  return STATUS_SUCCESS;
}

// Takes only Value from the caller's structure; its Flags and Capabilities are ignored.
template <class Family>
NTSTATUS VideoFilterProperties<Family>::SetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  if (irp == nullptr || request == nullptr || data == nullptr) return STATUS_UNSUCCESSFUL;
  const LONG channel = video_properties::ChannelOfRequest<Family>(irp);
  auto* device = video_properties::DeviceOfRequest<Family>(irp);
  if (channel < 0 || device == nullptr) return STATUS_UNSUCCESSFUL;
  volatile LONG* value = Family::PictureControl(device, static_cast<ULONG>(channel), request->Id);
  if (value == nullptr) return STATUS_UNSUCCESSFUL;
  // Stored whole: the board takes one byte of each (the polling thread masks them), the frame fill its low byte.
  StoreShared(*value, static_cast<PKSPROPERTY_VIDEOPROCAMP_S>(data)->Value);
  return STATUS_SUCCESS;
}

// Works from the filter's own context, not the device's. ChannelInfoItem's MinData makes KS reject
// buffers smaller than CaptureChannelInfo before this runs.
template <class Family>
NTSTATUS VideoFilterProperties<Family>::GetInputSignalProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  auto* context = filter != nullptr ? static_cast<video_properties::FilterOf<Family>*>(filter->Context) : nullptr;
  if (context == nullptr || data == nullptr) return STATUS_INVALID_DEVICE_STATE;
  Family::GetInputSignalInfo(context, static_cast<CaptureChannelInfo*>(data));
  irp->IoStatus.Information = sizeof(CaptureChannelInfo);
  return STATUS_SUCCESS;
}

}  // namespace forms
