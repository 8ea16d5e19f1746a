// Board family 9's video descriptors: one filter per video channel, named by its component Version (revisions 21 to
// 24; a two-input board publishes the first two), and the capture and preview pins every one of them offers.
#include "driver/families/f9/video/video_filter.h"
#include "driver/families/f9/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family9 {

constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    forms::MakeVideoCapturePinDescriptor<VideoFamily>(),
    forms::MakeVideoPreviewPinDescriptor<VideoFamily>(),
};

// Filter ch serves channel ch.
constinit DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors =
    forms::MakeChannelVideoFilters<VideoFamily>(VideoPinDescriptors);

}  // namespace family9
