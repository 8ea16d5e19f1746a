// Board family 4's video descriptors: one filter per channel number, named by its component Version under the
// wide-input boards' GUID, and the capture and preview pins every one of them offers.
#include "driver/families/f4/video/video_filter.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family4 {
namespace {

// Channel ch's filter names Version ch + 1 (the filter takes its channel from it) and Revision 21 + ch.
constexpr auto kComponentIds = MakeDescriptorSet<VideoFamily::kMaxVideoChannels>([](ULONG ch) {
  constexpr GUID guid = forms::wide::kComponentGuid;
  return KSCOMPONENTID{guid, guid, guid, guid, ch + 1, 21 + ch};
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

}  // namespace family4
