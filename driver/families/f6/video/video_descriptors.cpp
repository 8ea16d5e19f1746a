// Board family 6's video descriptors: one filter per video input, named by its component Version, each offering one
// capture pin.
#include "driver/families/f6/video/video_filter.h"
#include "driver/families/f6/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family6 {

constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    forms::MakeVideoCapturePinDescriptor<VideoFamily>(),
};

// Filter ch serves channel ch.
constinit DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors =
    forms::MakeChannelVideoFilters<VideoFamily>(VideoPinDescriptors);

}  // namespace family6
