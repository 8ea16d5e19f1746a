// Board family 2's video descriptors: sixteen identical filters, each serving channel 0 (component Version 1), and
// the capture and preview pins every one of them offers.
#include "driver/families/f2/video/video_filter.h"
#include "driver/families/f2/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family2 {
namespace {

// {F2AA6FE9-1C50-47F9-8EF4-6B01662042ED}
constexpr GUID kComponentGuid = {0xF2AA6FE9, 0x1C50, 0x47F9, {0x8E, 0xF4, 0x6B, 0x01, 0x66, 0x20, 0x42, 0xED}};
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
