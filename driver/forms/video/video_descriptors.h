// The video descriptor makers over a family description: the capture and preview pins a family's video filters
// offer (its pin dispatch, range list and intersect handler), and the filter descriptor over those pins, whose
// component ID names the filter's channel (Version = channel + 1).
#pragma once

#include "driver/common/allocator_framing.h"
#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_pin.h"
#include "driver/forms/video/video_properties.h"
#include "driver/lib/ks/descriptor_set.h"

#include <ks.h>

namespace forms {

// Each pin's own framing of 25 frames; the pin's Create sizes its own copy for the negotiated format.
inline constexpr KSALLOCATOR_FRAMING_EX kVideoCaptureFraming = SystemMemoryFraming(25);
inline constexpr KSALLOCATOR_FRAMING_EX kVideoPreviewFraming = SystemMemoryFraming(25);

inline constexpr ULONG kVideoPinFlags = KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING |
                                        KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING |
                                        KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY;
static_assert(kVideoPinFlags == 0x10050, "the video pins' flags");

inline constexpr GUID kVideoFilterCategories[] = {ks_guids::kCategoryVideo, ks_guids::kCategoryCapture};

// One video pin of the family, named (and categorised) `name`, offering the family's whole range list.
template <class Family>
constexpr KSPIN_DESCRIPTOR_EX MakeVideoPinDescriptor(const GUID* name, const KSALLOCATOR_FRAMING_EX* framing) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &kVideoPinDispatch<Family>;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = Family::kVideoRangeCount;
  d.PinDescriptor.DataRanges = Family::kDataRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  d.PinDescriptor.Category = name;
  d.PinDescriptor.Name = name;
  d.Flags = kVideoPinFlags;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = framing;
  d.IntersectHandler = CVideoCapturePin<Family>::IntersectHandler;
  return d;
}

template <class Family>
constexpr KSPIN_DESCRIPTOR_EX MakeVideoCapturePinDescriptor() {
  return MakeVideoPinDescriptor<Family>(&ks_guids::kPinNameVideoCapture, &kVideoCaptureFraming);
}

template <class Family>
constexpr KSPIN_DESCRIPTOR_EX MakeVideoPreviewPinDescriptor() {
  return MakeVideoPinDescriptor<Family>(&ks_guids::kPinNameVideoPreview, &kVideoPreviewFraming);
}

// A video filter of the family over its `Family::kVideoPinCount` pins; `componentId` tells the filter its channel.
template <class Family>
constexpr KSFILTER_DESCRIPTOR MakeVideoFilterDescriptor(const KSPIN_DESCRIPTOR_EX* pins,
                                                        const KSCOMPONENTID* componentId) {
  KSFILTER_DESCRIPTOR d{};
  d.Dispatch = &kVideoFilterDispatch<Family>;
  d.AutomationTable = &kVideoFilterAutomation<Family>;
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.PinDescriptorsCount = Family::kVideoPinCount;
  d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  d.PinDescriptors = pins;
  d.CategoriesCount = sizeof kVideoFilterCategories / sizeof kVideoFilterCategories[0];
  d.Categories = kVideoFilterCategories;
  d.ComponentId = componentId;
  return d;
}

// One component ID per video channel: channel ch's filter names Version ch + 1 (the filter takes its channel from it)
// and revision 21 + ch, or `LastRevision` for the channels past it, under the RGB32 subtype's GUID
// {E436EB7E-524F-11CE-9F53-0020AF0BA770}.
template <ULONG Channels, ULONG LastRevision = 20 + Channels>
inline constexpr auto kChannelComponentIds = MakeDescriptorSet<Channels>([](ULONG ch) {
  constexpr GUID guid = ks_guids::kSubtypeRgb32;
  return KSCOMPONENTID{guid, guid, guid, guid, ch + 1, 21 + ch < LastRevision ? 21 + ch : LastRevision};
});

// One video filter per channel of the family, each over the same `pins`, filter ch naming channel ch.
template <class Family, ULONG LastRevision = 20 + Family::kMaxVideoChannels>
constexpr auto MakeChannelVideoFilters(const KSPIN_DESCRIPTOR_EX* pins) {
  return MakeDescriptorSet<Family::kMaxVideoChannels>([pins](ULONG ch) {
    return MakeVideoFilterDescriptor<Family>(pins,
                                             &kChannelComponentIds<Family::kMaxVideoChannels, LastRevision>[ch]);
  });
}

}  // namespace forms
