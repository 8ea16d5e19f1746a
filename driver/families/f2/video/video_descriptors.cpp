// Board family 2's video descriptors: sixteen identical filters, each serving channel 0 (component Version 1), and
// the capture and preview pins every one of them offers.
#include "driver/families/f2/video/video_filter.h"
#include "driver/families/f2/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family2 {
namespace {

constexpr GUID kComponentGuid = forms::wide::kComponentGuid;
constexpr KSCOMPONENTID kComponentId = {kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, 1, 21};

}  // namespace

constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    forms::MakeVideoCapturePinDescriptor<VideoFamily>(),
    forms::MakeVideoPreviewPinDescriptor<VideoFamily>(),
};

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kVideoFilterDescriptorCount> VideoFilterDescriptors =
    MakeDescriptorSet<kVideoFilterDescriptorCount>(
        [](ULONG) { return forms::MakeVideoFilterDescriptor<VideoFamily>(VideoPinDescriptors, &kComponentId); });

}  // namespace family2
