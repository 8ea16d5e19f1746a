// Board family 7's video descriptors: eight filters, one per input, named by their component Version, each offering
// one capture pin with the family's twelve ranges; and the instantiation of the filter and property forms.
#include "driver/families/f7/video/video_descriptors.h"

#include "driver/families/f7/video/video_pin.h"
#include "driver/forms/video/older_generation_filter_impl.h"
#include "driver/forms/video/video_descriptors.h"
#include "driver/forms/video/video_properties_impl.h"

namespace family7 {
namespace {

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
