// The video filter's property sets over a family description: the picture controls (brightness, contrast, hue,
// saturation, sharpness per channel), the private channel-information item that Tessel asks for, and the private
// defaults item of a family that answers it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"
#include "driver/lib/ks/capture_channel_info.h"

#include <ksmedia.h>

namespace forms {

template <class Family>
struct VideoFilterProperties {
  static NTSTATUS GetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);
  static NTSTATUS SetVideoProcAmpProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);
  static NTSTATUS GetInputSignalProperty(PIRP irp, PKSIDENTIFIER request, PVOID data);
};

template <class Family>
struct CVideoCaptureFilter;

namespace video_properties {

// The filter context a family's filters keep: its `Filter` where it names one, else the video filter form's.
template <class Family>
struct FilterOfFamily {
  using Type = CVideoCaptureFilter<Family>;
};
template <class Family>
  requires requires { typename Family::Filter; }
struct FilterOfFamily<Family> {
  using Type = typename Family::Filter;
};
template <class Family>
using FilterOf = typename FilterOfFamily<Family>::Type;

// VT_I4 values 0 to 255 in steps of 1, and the default.
inline constexpr KSPROPERTY_STEPPING_LONG kByteRange[] = {{1, 0, {{0, 255}}}};
inline constexpr LONG kDefaultMid = 128;
inline constexpr LONG kDefaultZero = 0;

inline constexpr KSPROPERTY_MEMBERSLIST kMidMembers[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kByteRange), 1, 0}, kByteRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(kDefaultMid), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kDefaultMid},
};
inline constexpr KSPROPERTY_MEMBERSLIST kZeroMembers[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kByteRange), 1, 0}, kByteRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(kDefaultZero), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kDefaultZero},
};
inline constexpr KSPROPERTY_VALUES kMidValues = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kMidMembers};
inline constexpr KSPROPERTY_VALUES kZeroValues = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kZeroMembers};

// The values of the boards whose controls take 0 to 254 and whose advertised defaults are the values they start with
// (families 7 and 9), in table order: brightness 136, hue 0, contrast 136, saturation 132, sharpness 0.
inline constexpr KSPROPERTY_STEPPING_LONG kNarrowRange[] = {{1, 0, {{0, 254}}}};
inline constexpr LONG kStart136 = 136, kStart132 = 132;
inline constexpr KSPROPERTY_MEMBERSLIST kNarrow136[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kNarrowRange), 1, 0}, kNarrowRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kStart136},
};
inline constexpr KSPROPERTY_MEMBERSLIST kNarrow132[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kNarrowRange), 1, 0}, kNarrowRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kStart132},
};
inline constexpr KSPROPERTY_MEMBERSLIST kNarrow0[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kNarrowRange), 1, 0}, kNarrowRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kDefaultZero},
};
inline constexpr KSPROPERTY_VALUES kNarrow136Values = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kNarrow136};
inline constexpr KSPROPERTY_VALUES kNarrow132Values = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kNarrow132};
inline constexpr KSPROPERTY_VALUES kNarrow0Values = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kNarrow0};
inline constexpr const KSPROPERTY_VALUES* kNarrowProcAmpValues[5] = {&kNarrow136Values, &kNarrow0Values,
                                                                     &kNarrow136Values, &kNarrow132Values,
                                                                     &kNarrow0Values};

template <class Family>
constexpr KSPROPERTY_ITEM ProcAmpItem(ULONG id, const KSPROPERTY_VALUES* values) {
  KSPROPERTY_ITEM item{};
  item.PropertyId = id;
  item.GetPropertyHandler = VideoFilterProperties<Family>::GetVideoProcAmpProperty;
  item.MinProperty = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  item.MinData = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
  item.SetPropertyHandler = VideoFilterProperties<Family>::SetVideoProcAmpProperty;
  item.Values = values;
  item.SerializedSize = sizeof(ULONG);
  return item;
}

// The values each picture control offers, in table order (brightness, hue, contrast, saturation, sharpness): the
// family's `kProcAmpValues` where it names them, else 0 to 255 with 128 as the default (sharpness: 0).
template <class Family>
struct ProcAmpValuesOf {
  static constexpr const KSPROPERTY_VALUES* kValues[] = {&kMidValues, &kMidValues, &kMidValues, &kMidValues,
                                                         &kZeroValues};
};
template <class Family>
  requires requires { Family::kProcAmpValues; }
struct ProcAmpValuesOf<Family> {
  static constexpr const KSPROPERTY_VALUES* const* kValues = Family::kProcAmpValues;
};

template <class Family>
inline constexpr KSPROPERTY_ITEM kProcAmpItems[] = {
    ProcAmpItem<Family>(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, ProcAmpValuesOf<Family>::kValues[0]),
    ProcAmpItem<Family>(KSPROPERTY_VIDEOPROCAMP_HUE, ProcAmpValuesOf<Family>::kValues[1]),
    ProcAmpItem<Family>(KSPROPERTY_VIDEOPROCAMP_CONTRAST, ProcAmpValuesOf<Family>::kValues[2]),
    ProcAmpItem<Family>(KSPROPERTY_VIDEOPROCAMP_SATURATION, ProcAmpValuesOf<Family>::kValues[3]),
    ProcAmpItem<Family>(KSPROPERTY_VIDEOPROCAMP_SHARPNESS, ProcAmpValuesOf<Family>::kValues[4]),
};

template <class Family>
constexpr KSPROPERTY_ITEM ChannelInfoItem() {
  KSPROPERTY_ITEM item{};
  item.PropertyId = KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO;
  item.GetPropertyHandler = VideoFilterProperties<Family>::GetInputSignalProperty;
  item.MinProperty = sizeof(KSPROPERTY);
  item.MinData = sizeof(CaptureChannelInfo);
  return item;
}
// The defaults item, for a family whose description names its handler (`Family::GetCaptureSettingsDefaults`): a GET
// of the 32-bit settings value the board runs with when none is stored.
template <class Family>
constexpr KSPROPERTY_ITEM DefaultsItem() {
  KSPROPERTY_ITEM item{};
  item.PropertyId = KSPROPERTY_CAPTURESETTINGS_DEFAULTS;
  item.GetPropertyHandler = Family::GetCaptureSettingsDefaults;
  item.MinProperty = sizeof(KSPROPERTY);
  item.MinData = sizeof(ULONG);
  return item;
}

template <class Family>
struct CaptureSettingsItems {
  static constexpr KSPROPERTY_ITEM kItems[] = {ChannelInfoItem<Family>()};
};
template <class Family>
  requires requires { Family::GetCaptureSettingsDefaults; }
struct CaptureSettingsItems<Family> {
  static constexpr KSPROPERTY_ITEM kItems[] = {ChannelInfoItem<Family>(), DefaultsItem<Family>()};
};

template <class Family>
inline constexpr KSPROPERTY_SET kPropertySets[] = {
    {&ks_guids::kPropsetVideoProcAmp, sizeof kProcAmpItems<Family> / sizeof kProcAmpItems<Family>[0],
     kProcAmpItems<Family>, 0, nullptr},
    {&KSPROPSETID_CaptureSettings, sizeof CaptureSettingsItems<Family>::kItems / sizeof(KSPROPERTY_ITEM),
     CaptureSettingsItems<Family>::kItems, 0, nullptr},
};

}  // namespace video_properties

template <class Family>
inline constexpr KSAUTOMATION_TABLE kVideoFilterAutomation = {
    sizeof video_properties::kPropertySets<Family> / sizeof video_properties::kPropertySets<Family>[0],
    sizeof(KSPROPERTY_ITEM),
    video_properties::kPropertySets<Family>,
    0,
    sizeof(KSMETHOD_ITEM),
    nullptr,
    0,
    sizeof(KSEVENT_ITEM),
    nullptr};

}  // namespace forms
