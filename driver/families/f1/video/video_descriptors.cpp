// Board family 1's video descriptors: one "HDVideoN" filter per channel, named by its component Version, and the
// capture and preview pins every one of them offers.
#include "driver/common/allocator_framing.h"
#include "driver/common/ks_guids.h"
#include "driver/families/f1/video/video_filter.h"
#include "driver/families/f1/video/video_pin.h"
#include "driver/forms/video/video_properties.h"

namespace family1 {
namespace {

// Builds the constant tables from which the kernel streaming library creates this family's video
// filters and pins. The filters share their dispatch, automation, categories and pin array, and
// differ only in the component identifier they point to. The two pins differ in name and framing.
// Everything is computed at compile time, so the tables are complete before any driver code runs
// and need no start-up initialisation.
constexpr GUID kComponentGuid = ks_guids::kSubtypeRgb32;  // {E436EB7E-524F-11CE-9F53-0020AF0BA770}
// Channel ch's filter: Version ch + 1, revision 21 + ch.
constexpr auto kComponentIds = MakeDescriptorSet<VideoFamily::kMaxVideoChannels>([](ULONG ch) {
  // The four GUID fields are equal, so only the last two numbers tell the filters apart: channel 0
  // gets 1 and 21, channel 3 gets 4 and 24.
  return KSCOMPONENTID{kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, ch + 1, 21 + ch};
});
constexpr GUID kFilterCategories[] = {ks_guids::kCategoryVideo, ks_guids::kCategoryCapture};

constexpr KSFILTER_DESCRIPTOR MakeFilterDescriptor(ULONG channelIndex) {
  KSFILTER_DESCRIPTOR d{};
  d.Dispatch = &forms::kVideoFilterDispatch<VideoFamily>;
  d.AutomationTable = &forms::kVideoFilterAutomation<VideoFamily>;
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  // Processing may run at DISPATCH_LEVEL, so code on that path must not block or touch pageable
  // memory.
  d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.PinDescriptorsCount = VideoFamily::kVideoPinCount;
  d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  d.PinDescriptors = VideoPinDescriptors;
  d.CategoriesCount = sizeof kFilterCategories / sizeof kFilterCategories[0];
  d.Categories = kFilterCategories;
  d.ComponentId = &kComponentIds[channelIndex];
  return d;
}

// 25 frames; each pin's Create sizes its own copy.
constexpr KSALLOCATOR_FRAMING_EX kCaptureFraming = SystemMemoryFraming(25);
constexpr KSALLOCATOR_FRAMING_EX kPreviewFraming = SystemMemoryFraming(25);

// Arriving buffers do not start a pass by themselves, a pass may run while a pin has no buffer,
// and a pin takes part only in RUN. The second flag is why Process has to handle zero available
// bytes.
constexpr ULONG kVideoPinFlags = KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING | KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING |
                                 KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY;
static_assert(kVideoPinFlags == 0x10050, "the video pins' flags");

constexpr KSPIN_DESCRIPTOR_EX MakePinDescriptor(const GUID* name, const KSALLOCATOR_FRAMING_EX* framing) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &forms::kVideoPinDispatch<VideoFamily>;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = kVideoRangeCount;
  d.PinDescriptor.DataRanges = VideoDataRangeList.Entries;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  // Process compares this category with the preview GUID to decide how a frame is time-stamped.
  d.PinDescriptor.Category = name;
  d.PinDescriptor.Name = name;
  d.Flags = kVideoPinFlags;
  // Each filter instance allows one open pin of each kind and requires none.
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = framing;
  d.IntersectHandler = CVideoCapturePin::IntersectHandler;
  return d;
}

}  // namespace

// The position in this array is the pin's Id: 0 for capture, 1 for preview.
constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[VideoFamily::kVideoPinCount] = {
    MakePinDescriptor(&ks_guids::kPinNameVideoCapture, &kCaptureFraming),
    MakePinDescriptor(&ks_guids::kPinNameVideoPreview, &kPreviewFraming),
};

constinit DescriptorSet<KSFILTER_DESCRIPTOR, VideoFamily::kMaxVideoChannels> VideoFilterDescriptors =
    MakeDescriptorSet<VideoFamily::kMaxVideoChannels>(MakeFilterDescriptor);

}  // namespace family1
