// The audio descriptor makers over a family description: the capture and bridge pin pairs, the one PCM range the
// capture pins offer, the topology of bridge -> volume -> mute -> ADC -> capture, and the filter descriptor over
// one pair, whose component ID names the filter's hardware audio channel (Version = channel + 1).
#pragma once

#include "driver/common/allocator_framing.h"
#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"
#include "driver/forms/audio/audio_capture.h"
#include "driver/lib/ks/descriptor_set.h"

#include <ksmedia.h>

namespace forms {

inline constexpr ULONG kAudioPinCount = 2;  // capture pin, bridge pin

// The capture pin offers one format: 48 kHz stereo 16-bit PCM. The bridge pin stands for the analog input.
constexpr KSDATARANGE_AUDIO MakeAudioCaptureRange() {
  KSDATARANGE_AUDIO r{};
  r.DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
  r.DataRange.Flags = 0;
  r.DataRange.SampleSize = 2;
  r.DataRange.Reserved = 0;
  r.DataRange.MajorFormat = ks_guids::kFormatTypeAudio;
  r.DataRange.SubFormat = ks_guids::kSubtypePcm;
  r.DataRange.Specifier = ks_guids::kSpecifierWaveFormatEx;
  r.MaximumChannels = 2;
  r.MinimumBitsPerSample = 16;
  r.MaximumBitsPerSample = 16;
  r.MinimumSampleFrequency = 48000;
  r.MaximumSampleFrequency = 48000;
  return r;
}
constexpr KSDATARANGE MakeAudioBridgeRange() {
  KSDATARANGE r{};
  r.FormatSize = sizeof(KSDATARANGE);
  r.MajorFormat = ks_guids::kFormatTypeAudio;
  r.SubFormat = ks_guids::kSubtypeAnalog;
  r.Specifier = ks_guids::kSpecifierNone;
  return r;
}
static_assert(sizeof(KSDATARANGE_AUDIO) == 88 && sizeof(KSDATARANGE) == 64, "the sizes the ranges declare");
inline constinit KSDATARANGE_AUDIO kAudioCaptureRange = MakeAudioCaptureRange();
inline constinit KSDATARANGE kAudioBridgeRange = MakeAudioBridgeRange();
inline constinit PKSDATARANGE kAudioCaptureRanges[] = {&kAudioCaptureRange.DataRange};
inline constinit PKSDATARANGE kAudioBridgeRanges[] = {&kAudioBridgeRange};

inline constexpr GUID kAudioBridgePinCategory = {
    0xDFF21FE3, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// Bridge pin names {BA1184B9-xxxx-488A-AE78-6E997B02CAEA}, xxxx = 1FE2 + pair index.
template <ULONG Pairs>
inline constexpr auto kAudioBridgePinNames = MakeDescriptorSet<Pairs>([](ULONG pair) {
  return GUID{0xBA1184B9, static_cast<USHORT>(0x1FE2 + pair), 0x488A, {0xAE, 0x78, 0x6E, 0x99, 0x7B, 0x02, 0xCA, 0xEA}};
});

inline constexpr KSALLOCATOR_FRAMING_EX kAudioCaptureFraming = SystemMemoryFraming(2);

inline constexpr ULONG kAudioCapturePinFlags = KSPIN_FLAG_DISPATCH_LEVEL_PROCESSING |
                                               KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING |
                                               KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY | KSPIN_FLAG_FIXED_FORMAT;
static_assert(kAudioCapturePinFlags == 0x00110011, "the audio capture pin's flags");

// The capture pin of pair `pair`; `embedded` when the pair serves embedded audio rather than the line-in.
template <class Family>
constexpr KSPIN_DESCRIPTOR_EX MakeAudioCapturePin(ULONG pair, bool embedded) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &kAudioCapturePinDispatch<Family>;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = 1;
  d.PinDescriptor.DataRanges = kAudioCaptureRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  d.PinDescriptor.Category = &ks_guids::kCategoryAudio;
  const bool captureName = embedded && (pair % 4 == 1 || pair % 4 == 2);
  d.PinDescriptor.Name = captureName ? &ks_guids::kCategoryCapture : &ks_guids::kCategoryAudio;
  d.Flags = kAudioCapturePinFlags;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = &kAudioCaptureFraming;
  d.IntersectHandler = AudioPinIntersectHandler;
  return d;
}

// The bridge pin of pair `pair`, named `name`.
constexpr KSPIN_DESCRIPTOR_EX MakeAudioBridgePin(ULONG pair, bool embedded, const GUID* name) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = nullptr;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = 1;
  d.PinDescriptor.DataRanges = kAudioBridgeRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_IN;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BRIDGE;
  d.PinDescriptor.Category = &kAudioBridgePinCategory;
  d.PinDescriptor.Name = name;
  d.Flags = pair % 4 == 0 && embedded ? KSPIN_FLAG_USE_STANDARD_TRANSPORT : KSPIN_FLAG_DO_NOT_USE_STANDARD_TRANSPORT;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = nullptr;
  d.IntersectHandler = nullptr;
  return d;
}

// A family's `Pairs` pin pairs, the first `EmbeddedPairs` for embedded audio and the rest for the line-in: pair p
// is entries 2p (capture) and 2p + 1 (bridge).
template <class Family, ULONG EmbeddedPairs, ULONG Pairs>
constexpr auto MakeAudioPinPairs() {
  static_assert(EmbeddedPairs <= Pairs, "the line-in pairs follow the embedded-audio pairs");
  return MakeDescriptorSet<Pairs * kAudioPinCount>([](ULONG i) {
    const ULONG pair = i / kAudioPinCount;
    const bool embedded = pair < EmbeddedPairs;
    return i % kAudioPinCount == 0 ? MakeAudioCapturePin<Family>(pair, embedded)
                                   : MakeAudioBridgePin(pair, embedded, &kAudioBridgePinNames<Pairs>[pair]);
  });
}

// Nodes 0 ADC, 1 volume, 2 mute; the signal runs bridge pin 1 -> volume -> mute -> ADC -> capture pin 0.
inline constexpr GUID kAudioVolumeNodeName = {
    0x185FEDE6, 0x9905, 0x11D1, {0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
inline constexpr GUID kAudioMuteNodeName = {
    0x185FEDE5, 0x9905, 0x11D1, {0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
inline constexpr KSNODE_DESCRIPTOR kAudioNodes[] = {
    {nullptr, &ks_guids::kNodeTypeAdc, nullptr},
    {nullptr, &ks_guids::kNodeTypeVolume, &kAudioVolumeNodeName},
    {nullptr, &ks_guids::kNodeTypeMute, &kAudioMuteNodeName},
};
inline constexpr KSTOPOLOGY_CONNECTION kAudioConnections[] = {
    {KSFILTER_NODE, 1, 1, 1},
    {1, 0, 2, 1},
    {2, 0, 0, 1},
    {0, 0, KSFILTER_NODE, 0},
};
inline constexpr GUID kAudioFilterCategories[] = {ks_guids::kCategoryAudio, ks_guids::kCategoryCapture};

// {E978A303-36E8-4CA3-B423-23B463681765}: Manufacturer, Product, Component and Name of every audio filter.
inline constexpr GUID kAudioComponentGuid = {
    0xE978A303, 0x36E8, 0x4CA3, {0xB4, 0x23, 0x23, 0xB4, 0x63, 0x68, 0x17, 0x65}};

// An audio filter's component ID: Version the hardware audio channel + 1, and the filter's Revision.
constexpr KSCOMPONENTID MakeAudioComponentId(ULONG version, ULONG revision) {
  return KSCOMPONENTID{kAudioComponentGuid, kAudioComponentGuid, kAudioComponentGuid, kAudioComponentGuid,
                       version, revision};
}

// The component IDs of embedded-audio channels 0 to Channels - 1: channel a's Version a + 1, its Revision a + 21.
template <ULONG Channels>
constexpr auto MakeEmbeddedComponentIds() {
  return MakeDescriptorSet<Channels>([](ULONG a) { return MakeAudioComponentId(a + 1, a + 21); });
}

// An audio filter of the family over one pin pair (capture, bridge); `componentId` names its audio channel.
template <class Family>
constexpr KSFILTER_DESCRIPTOR MakeAudioFilterDescriptor(const KSPIN_DESCRIPTOR_EX* pinPair,
                                                        const KSCOMPONENTID* componentId) {
  KSFILTER_DESCRIPTOR d{};
  d.Dispatch = &kAudioFilterDispatch<Family>;
  d.AutomationTable = nullptr;
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.PinDescriptorsCount = kAudioPinCount;
  d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  d.PinDescriptors = pinPair;
  d.CategoriesCount = sizeof kAudioFilterCategories / sizeof kAudioFilterCategories[0];
  d.Categories = kAudioFilterCategories;
  d.NodeDescriptorsCount = sizeof kAudioNodes / sizeof kAudioNodes[0];
  d.NodeDescriptorSize = sizeof(KSNODE_DESCRIPTOR);
  d.NodeDescriptors = kAudioNodes;
  d.ConnectionsCount = sizeof kAudioConnections / sizeof kAudioConnections[0];
  d.Connections = kAudioConnections;
  d.ComponentId = componentId;
  return d;
}

}  // namespace forms
