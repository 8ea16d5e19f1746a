// Board family 7's video descriptors: eight filters, one per input, named by their component Version, each offering
// one capture pin with the family's twelve ranges; the filters' property sets with the family's picture-control
// values; and the instantiation of the filter and property forms.
#include "driver/families/f7/video/video_descriptors.h"

#include "driver/families/f7/video/video_pin.h"
#include "driver/forms/video/older_generation_filter_impl.h"
#include "driver/forms/video/video_descriptors.h"
#include "driver/forms/video/video_properties_impl.h"

namespace family7 {
namespace {

// VT_I4 values 0 to 254 in steps of 1, and each control's default.
constexpr KSPROPERTY_STEPPING_LONG kControlRange[] = {{1, 0, {{0, 254}}}};
constexpr LONG kDefault136 = 136, kDefault132 = 132, kDefault0 = 0;

constexpr KSPROPERTY_MEMBERSLIST kRange = {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(kControlRange), 1, 0},
                                          kControlRange};
constexpr KSPROPERTY_MEMBERSLIST Default(const LONG* value) {
  return {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, value};
}
constexpr KSPROPERTY_MEMBERSLIST kMembers136[] = {kRange, Default(&kDefault136)};
constexpr KSPROPERTY_MEMBERSLIST kMembers132[] = {kRange, Default(&kDefault132)};
constexpr KSPROPERTY_MEMBERSLIST kMembers0[] = {kRange, Default(&kDefault0)};
constexpr KSPROPERTY_VALUES kValues136 = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kMembers136};
constexpr KSPROPERTY_VALUES kValues132 = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kMembers132};
constexpr KSPROPERTY_VALUES kValues0 = {{ks_guids::kPropTypeSetGeneral, VT_I4, 0}, 2, kMembers0};

// Channel ch's filter names Version ch + 1; revisions 21 to 24, the last for channels 3 to 7.
constexpr ULONG kLastRevision = 24;

constexpr KSPIN_DESCRIPTOR_EX MakeCapturePin() {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &VideoPinDispatch;
  d.PinDescriptor.DataRangesCount = kVideoRangeCount;
  d.PinDescriptor.DataRanges = VideoFamily::kDataRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  d.PinDescriptor.Category = &ks_guids::kPinNameVideoCapture;
  d.PinDescriptor.Name = &ks_guids::kPinNameVideoCapture;
  d.Flags = forms::kVideoPinFlags;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = &forms::kVideoCaptureFraming;
  d.IntersectHandler = CVideoCapturePin::IntersectHandler;
  return d;
}

constinit const KSPIN_DESCRIPTOR_EX kCapturePin[] = {MakeCapturePin()};

}  // namespace

// In the property form's table order: brightness, hue, contrast, saturation, sharpness.
constinit const KSPROPERTY_VALUES* const ProcAmpValues[5] = {&kValues136, &kValues0, &kValues136, &kValues132,
                                                             &kValues0};

constinit const KSPIN_DISPATCH VideoPinDispatch = {
    .Create = CVideoCapturePin::DispatchCreate,
    .Close = nullptr,
    .Process = nullptr,
    .Reset = nullptr,
    .SetDataFormat = CVideoCapturePin::DispatchSetFormat,
    .SetDeviceState = CVideoCapturePin::DispatchSetDeviceState,
    .Connect = nullptr,
    .Disconnect = nullptr,
    .Clock = nullptr,
    .Allocator = nullptr,
};

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kMaxVideoChannels> VideoFilterDescriptors =
    MakeDescriptorSet<kMaxVideoChannels>([](ULONG ch) {
      KSFILTER_DESCRIPTOR d{};
      d.Dispatch = &forms::kOlderGenerationFilterDispatch<VideoFamily>;
      d.AutomationTable = &forms::kVideoFilterAutomation<VideoFamily>;
      d.Version = KSFILTER_DESCRIPTOR_VERSION;
      d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
      d.ReferenceGuid = &ks_guids::kNameFilter;
      d.PinDescriptorsCount = 1;
      d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
      d.PinDescriptors = kCapturePin;
      d.CategoriesCount = sizeof forms::kVideoFilterCategories / sizeof forms::kVideoFilterCategories[0];
      d.Categories = forms::kVideoFilterCategories;
      d.ComponentId = &forms::kChannelComponentIds<kMaxVideoChannels, kLastRevision>[ch];
      return d;
    });

}  // namespace family7

template struct forms::OlderGenerationFilter<family7::VideoFamily>;
template struct forms::VideoFilterProperties<family7::VideoFamily>;
