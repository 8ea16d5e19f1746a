// The video filter's property handlers: brightness, contrast, hue, saturation and sharpness per channel, and the
// channel number and input resolution that Tessel asks for.
#include "driver/families/f1/video/video_properties.h"

#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "driver/families/f1/video/input_signal_info.h"
#include "driver/families/f1/video/video_filter.h"

#include <ksmedia.h>

namespace family1 {
namespace {

// The channel's stored value for a picture-control id, or nullptr for an id outside the set.
volatile LONG* PictureValue(Device* device, ULONG channel, ULONG id) {
  switch (id) {
    case KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS: return &device->m_nBrightness[channel];
    case KSPROPERTY_VIDEOPROCAMP_CONTRAST: return &device->m_nContrast[channel];
    case KSPROPERTY_VIDEOPROCAMP_HUE: return &device->m_nHue[channel];
    case KSPROPERTY_VIDEOPROCAMP_SATURATION: return &device->m_nSaturation[channel];
    case KSPROPERTY_VIDEOPROCAMP_SHARPNESS: return &device->m_nSharpness[channel];
    default: return nullptr;
  }
}

// The channel a request is for: its filter's component Version - 1, or -1.
LONG ChannelOfRequest(PIRP irp) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  if (filter == nullptr || filter->Descriptor->ComponentId == nullptr) return -1;
  const ULONG version = filter->Descriptor->ComponentId->Version;
  return version >= 1 && version <= kMaxVideoChannels ? static_cast<LONG>(version) - 1 : -1;
}

// Gives nullptr when the request belongs to no filter or the KS device has no context; both
// handlers for the picture controls turn that into a failure status.
Device* DeviceOfRequest(PIRP irp) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  PKSDEVICE device = filter != nullptr ? KsFilterGetDevice(filter) : nullptr;
  return device != nullptr ? static_cast<Device*>(device->Context) : nullptr;
}

// Serves all five controls: the id comes in the request, and the channel from the filter the
// request was sent to. The answer is written straight into the caller's structure, which MinData
// in ProcAmpItem requires to be large enough.
NTSTATUS GetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  if (irp == nullptr || request == nullptr || data == nullptr) return STATUS_UNSUCCESSFUL;
  const LONG channel = ChannelOfRequest(irp);
  if (channel < 0) return STATUS_UNSUCCESSFUL;
  Device* device = DeviceOfRequest(irp);
  if (device == nullptr) return STATUS_DEVICE_NOT_CONNECTED;
  volatile LONG* value = PictureValue(device, static_cast<ULONG>(channel), request->Id);
  if (value == nullptr) return STATUS_UNSUCCESSFUL;
  auto* answer = static_cast<PKSPROPERTY_VIDEOPROCAMP_S>(data);
  answer->Value = LoadShared(*value);
  // Manual is the only mode offered, so Flags and Capabilities carry the same value.
  answer->Flags = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  answer->Capabilities = KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL;
  // The number of bytes that go back to the caller; left at zero, the values written above would
  // not arrive.
  irp->IoStatus.Information = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  return STATUS_SUCCESS;
}

// Finds the stored value as the read does and replaces it without a lock. The range in kByteRange
// is advertised to callers but not applied here: 300 is stored and read back as 300, while its low
// byte is 44.
NTSTATUS SetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  if (irp == nullptr || request == nullptr || data == nullptr) return STATUS_UNSUCCESSFUL;
  const LONG channel = ChannelOfRequest(irp);
  Device* device = DeviceOfRequest(irp);
  if (channel < 0 || device == nullptr) return STATUS_UNSUCCESSFUL;
  volatile LONG* value = PictureValue(device, static_cast<ULONG>(channel), request->Id);
  if (value == nullptr) return STATUS_UNSUCCESSFUL;
  // Stored whole: the board takes one byte of each (the polling thread masks them), the frame fill its low byte.
  StoreShared(*value, static_cast<PKSPROPERTY_VIDEOPROCAMP_S>(data)->Value);
  return STATUS_SUCCESS;
}

// Works from the filter's context, so the answer is for the channel of the filter that was asked.
// MinData in ChannelInfoItem makes KS refuse a buffer too small for a CaptureChannelInfo before
// this runs.
NTSTATUS GetInputSignalProperty(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  auto* context = filter != nullptr ? static_cast<CVideoCaptureFilter*>(filter->Context) : nullptr;
  if (context == nullptr) return STATUS_INVALID_DEVICE_STATE;
  GetInputSignalInfo(context, static_cast<CaptureChannelInfo*>(data));
  irp->IoStatus.Information = sizeof(CaptureChannelInfo);
  return STATUS_SUCCESS;
}

// VT_I4 values 0 to 255 in steps of 1, and the default.
constexpr KSPROPERTY_STEPPING_LONG kByteRange[] = {{1, 0, {{0, 255}}}};
// The middle of 0 to 255, the default of four controls; sharpness starts from the lowest value
// instead.
constexpr LONG kDefaultMid = 128;
constexpr LONG kDefaultZero = 0;

// Two descriptions per control: the allowed range, and a single value that the DEFAULT flag marks
// as the default.
constexpr KSPROPERTY_MEMBERSLIST kMidMembers[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kByteRange), 1, 0}, kByteRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(kDefaultMid), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kDefaultMid},
};
constexpr KSPROPERTY_MEMBERSLIST kZeroMembers[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kByteRange), 1, 0}, kByteRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(kDefaultZero), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kDefaultZero},
};
// The 2 is the length of kMidMembers and must change with it, since KS walks the list by this
// count.
constexpr KSPROPERTY_VALUES kMidValues = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kMidMembers};
constexpr KSPROPERTY_VALUES kZeroValues = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kZeroMembers};

// Both minimum sizes name the whole KSPROPERTY_VIDEOPROCAMP_S, because callers pass it as the
// request and again as the data. The handlers therefore find Value behind the leading KSPROPERTY
// in the data buffer.
constexpr KSPROPERTY_ITEM ProcAmpItem(ULONG id, const KSPROPERTY_VALUES* values) {
  KSPROPERTY_ITEM item{};
  item.PropertyId = id;
  item.GetPropertyHandler = GetVideoProcAmpProperty;
  item.MinProperty = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  item.MinData = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  item.SetPropertyHandler = SetVideoProcAmpProperty;
  item.Values = values;
  item.SerializedSize = sizeof(ULONG);
  return item;
}

// In table order: brightness, hue, contrast, saturation, sharpness.
constexpr KSPROPERTY_ITEM kProcAmpItems[] = {
    ProcAmpItem(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, &kMidValues),
    ProcAmpItem(KSPROPERTY_VIDEOPROCAMP_HUE, &kMidValues),
    ProcAmpItem(KSPROPERTY_VIDEOPROCAMP_CONTRAST, &kMidValues),
    ProcAmpItem(KSPROPERTY_VIDEOPROCAMP_SATURATION, &kMidValues),
    ProcAmpItem(KSPROPERTY_VIDEOPROCAMP_SHARPNESS, &kZeroValues),
};

// Without a set handler the channel information is read-only. The request needs no more than a
// plain KSPROPERTY; only the data buffer has to hold the larger structure.
constexpr KSPROPERTY_ITEM ChannelInfoItem() {
  KSPROPERTY_ITEM item{};
  item.PropertyId = KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO;
  item.GetPropertyHandler = GetInputSignalProperty;
  item.MinProperty = sizeof(KSPROPERTY);
  item.MinData = sizeof(CaptureChannelInfo);
  return item;
}
constexpr KSPROPERTY_ITEM kCaptureSettingsItems[] = {ChannelInfoItem()};

constexpr KSPROPERTY_SET kPropertySets[] = {
    {&ks_guids::kPropsetVideoProcAmp, sizeof kProcAmpItems / sizeof kProcAmpItems[0], kProcAmpItems, 0, nullptr},
    {&KSPROPSETID_CaptureSettings, 1, kCaptureSettingsItems, 0, nullptr},
};

}  // namespace

// All four filter descriptors point at this one table, which is why a handler has to find its
// channel from the request. The zero counts with null lists declare no methods and no events.
constinit const KSAUTOMATION_TABLE VideoFilterAutomation = {
    sizeof kPropertySets / sizeof kPropertySets[0], sizeof(KSPROPERTY_ITEM), kPropertySets, 0, sizeof(KSMETHOD_ITEM),
    nullptr, 0, sizeof(KSEVENT_ITEM), nullptr};

}  // namespace family1
