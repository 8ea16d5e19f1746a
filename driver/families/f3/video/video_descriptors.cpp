// Board family 3's video descriptors: one filter per video channel, named by its component Version, and the capture
// and preview pins every one of them offers.
#include "driver/common/ks_guids.h"
#include "driver/families/f3/video/video_filter.h"
#include "driver/families/f3/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family3 {
namespace {

constexpr GUID kComponentGuid = ks_guids::kSubtypeRgb32;  // {E436EB7E-524F-11CE-9F53-0020AF0BA770}
// Channel ch's filter: Version ch + 1 (the filter takes its channel from it), revision 21 + ch.
constexpr auto kComponentIds = MakeDescriptorSet<VideoFamily::kMaxVideoChannels>([](ULONG ch) {
  return KSCOMPONENTID{kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, ch + 1, 21 + ch};
});

}  // namespace

constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    forms::MakeVideoCapturePinDescriptor<VideoFamily>(),
    forms::MakeVideoPreviewPinDescriptor<VideoFamily>(),
};

constinit DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors =
    MakeDescriptorSet<VideoFamily::kMaxVideoChannels>([](ULONG ch) {
      return forms::MakeVideoFilterDescriptor<VideoFamily>(VideoPinDescriptors, &kComponentIds[ch]);
    });

}  // namespace family3
