// Board family 8's video descriptors: one filter per video channel, named by its component Version (revisions 21 to
// 24, the last for channels 3 to 7), and the capture and preview pins every one of them offers.
#include "driver/families/f8/video/video_filter.h"
#include "driver/families/f8/video/video_pin.h"
#include "driver/forms/video/video_descriptors.h"

namespace family8 {

constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    forms::MakeVideoCapturePinDescriptor<VideoFamily>(),
    forms::MakeVideoPreviewPinDescriptor<VideoFamily>(),
};

// Filter ch serves channel ch.
constexpr ULONG kLastRevision = 24;
constinit DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors =
    forms::MakeChannelVideoFilters<VideoFamily, kLastRevision>(VideoPinDescriptors);

}  // namespace family8
