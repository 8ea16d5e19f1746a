// Board family 1's audio filter descriptors: the capture and bridge pin pairs, the PCM range, the topology of
// bridge -> volume -> mute -> ADC -> capture, and the four descriptor sets.
#include "driver/families/f1/audio/audio_descriptors.h"

#include "driver/common/allocator_framing.h"
#include "driver/common/ks_guids.h"
#include "driver/families/f1/audio/audio_capture.h"

#include <ksmedia.h>

namespace family1 {
namespace {

// Pairs 0..15 serve embedded audio, 16..19 the line-in.
constexpr ULONG kLineInFirstPair = kNumberedBoards * kMaxVideoChannels;
constexpr ULONG kPinPairs = kLineInFirstPair + kLineInFilterCount;

// The capture pin offers one format: 48 kHz stereo 16-bit PCM. The bridge pin stands for the analog input.
constexpr KSDATARANGE_AUDIO MakeCaptureRange() {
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
constexpr KSDATARANGE MakeBridgeRange() {
  KSDATARANGE r{};
  r.FormatSize = sizeof(KSDATARANGE);
  r.MajorFormat = ks_guids::kFormatTypeAudio;
  r.SubFormat = ks_guids::kSubtypeAnalog;
  r.Specifier = ks_guids::kSpecifierNone;
  return r;
}
static_assert(sizeof(KSDATARANGE_AUDIO) == 88 && sizeof(KSDATARANGE) == 64, "the sizes the ranges declare");
constinit KSDATARANGE_AUDIO kCaptureRange = MakeCaptureRange();
constinit KSDATARANGE kBridgeRange = MakeBridgeRange();
constinit PKSDATARANGE kCaptureRanges[] = {&kCaptureRange.DataRange};
constinit PKSDATARANGE kBridgeRanges[] = {&kBridgeRange};

constexpr GUID kBridgePinCategory = {0xDFF21FE3, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// Bridge pin names {BA1184B9-xxxx-488A-AE78-6E997B02CAEA}, xxxx = 1FE2 + pair index.
constexpr auto kBridgeNames = MakeDescriptorSet<kPinPairs>([](ULONG pair) {
  return GUID{0xBA1184B9, static_cast<USHORT>(0x1FE2 + pair), 0x488A, {0xAE, 0x78, 0x6E, 0x99, 0x7B, 0x02, 0xCA, 0xEA}};
});

constexpr KSALLOCATOR_FRAMING_EX kCaptureFraming = SystemMemoryFraming(2);

constexpr ULONG kCapturePinFlags = KSPIN_FLAG_DISPATCH_LEVEL_PROCESSING | KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING |
                                   KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY | KSPIN_FLAG_FIXED_FORMAT;
static_assert(kCapturePinFlags == 0x00110011, "the audio capture pin's flags");

constexpr KSPIN_DESCRIPTOR_EX MakeCapturePin(ULONG pair) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &forms::kAudioCapturePinDispatch<AudioFamily>;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = 1;
  d.PinDescriptor.DataRanges = kCaptureRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  d.PinDescriptor.Category = &ks_guids::kCategoryAudio;
  const bool captureName = pair < kLineInFirstPair && (pair % 4 == 1 || pair % 4 == 2);
  d.PinDescriptor.Name = captureName ? &ks_guids::kCategoryCapture : &ks_guids::kCategoryAudio;
  d.Flags = kCapturePinFlags;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = &kCaptureFraming;
  d.IntersectHandler = AudioPinIntersectHandler;
  return d;
}

constexpr KSPIN_DESCRIPTOR_EX MakeBridgePin(ULONG pair) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = nullptr;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = 1;
  d.PinDescriptor.DataRanges = kBridgeRanges;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_IN;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BRIDGE;
  d.PinDescriptor.Category = &kBridgePinCategory;
  d.PinDescriptor.Name = &kBridgeNames[pair];
  d.Flags = pair % 4 == 0 && pair < kLineInFirstPair ? KSPIN_FLAG_USE_STANDARD_TRANSPORT
                                                     : KSPIN_FLAG_DO_NOT_USE_STANDARD_TRANSPORT;
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = nullptr;
  d.IntersectHandler = nullptr;
  return d;
}

// Pair p is entries 2p (capture) and 2p + 1 (bridge).
constexpr auto kAudioPins = MakeDescriptorSet<kPinPairs * kAudioPinCount>([](ULONG i) {
  return i % 2 == 0 ? MakeCapturePin(i / 2) : MakeBridgePin(i / 2);
});

// Nodes 0 ADC, 1 volume, 2 mute; the signal runs bridge pin 1 -> volume -> mute -> ADC -> capture pin 0.
constexpr GUID kVolumeNodeName = {0x185FEDE6, 0x9905, 0x11D1, {0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
constexpr GUID kMuteNodeName = {0x185FEDE5, 0x9905, 0x11D1, {0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
constexpr KSNODE_DESCRIPTOR kAudioNodes[] = {
    {nullptr, &ks_guids::kNodeTypeAdc, nullptr},
    {nullptr, &ks_guids::kNodeTypeVolume, &kVolumeNodeName},
    {nullptr, &ks_guids::kNodeTypeMute, &kMuteNodeName},
};
constexpr KSTOPOLOGY_CONNECTION kAudioConnections[] = {
    {KSFILTER_NODE, 1, 1, 1},
    {1, 0, 2, 1},
    {2, 0, 0, 1},
    {0, 0, KSFILTER_NODE, 0},
};

constexpr GUID kComponentGuid = {0xE978A303, 0x36E8, 0x4CA3, {0xB4, 0x23, 0x23, 0xB4, 0x63, 0x68, 0x17, 0x65}};
// The component Version is the hardware audio channel + 1.
constexpr KSCOMPONENTID MakeComponentId(ULONG version, ULONG revision) {
  return KSCOMPONENTID{kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, version, revision};
}
constexpr auto kEmbeddedComponentIds =
    MakeDescriptorSet<kMaxVideoChannels>([](ULONG a) { return MakeComponentId(a + 1, a + 21); });
constexpr KSCOMPONENTID kLineInComponentId = MakeComponentId(5, 24);
constexpr GUID kFilterCategories[] = {ks_guids::kCategoryAudio, ks_guids::kCategoryCapture};

constexpr KSFILTER_DESCRIPTOR MakeFilterDescriptor(ULONG pair, const KSCOMPONENTID* componentId) {
  KSFILTER_DESCRIPTOR d{};
  d.Dispatch = &forms::kAudioFilterDispatch<AudioFamily>;
  d.AutomationTable = nullptr;
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.PinDescriptorsCount = kAudioPinCount;
  d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  d.PinDescriptors = &kAudioPins[2 * pair];
  d.CategoriesCount = sizeof kFilterCategories / sizeof kFilterCategories[0];
  d.Categories = kFilterCategories;
  d.NodeDescriptorsCount = sizeof kAudioNodes / sizeof kAudioNodes[0];
  d.NodeDescriptorSize = sizeof(KSNODE_DESCRIPTOR);
  d.NodeDescriptors = kAudioNodes;
  d.ConnectionsCount = sizeof kAudioConnections / sizeof kAudioConnections[0];
  d.Connections = kAudioConnections;
  d.ComponentId = componentId;
  return d;
}

// Entry i of a set for `channels` video channels: pair i, embedded audio channel i mod channels.
constexpr KSFILTER_DESCRIPTOR Embedded(ULONG i, ULONG channels) {
  return MakeFilterDescriptor(i, &kEmbeddedComponentIds[i % channels]);
}
constexpr KSFILTER_DESCRIPTOR LineIn(ULONG i) { return MakeFilterDescriptor(kLineInFirstPair + i, &kLineInComponentId); }

// The set for boards of `Channels` video channels.
template <ULONG Channels>
constexpr auto MakeEmbeddedSet() {
  return MakeDescriptorSet<kNumberedBoards * Channels>([](ULONG i) { return Embedded(i, Channels); });
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 4> AudioFilterDescriptors16 = MakeEmbeddedSet<4>();
constinit DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 2> AudioFilterDescriptors8 = MakeEmbeddedSet<2>();
constinit DescriptorSet<KSFILTER_DESCRIPTOR, kNumberedBoards * 1> AudioFilterDescriptors4 = MakeEmbeddedSet<1>();
constinit DescriptorSet<KSFILTER_DESCRIPTOR, kLineInFilterCount> LineInFilterDescriptors =
    MakeDescriptorSet<kLineInFilterCount>(LineIn);

KSFILTER_DESCRIPTOR* AudioFilterDescriptorFor(ULONG videoChannels, ULONG n) {
  if (videoChannels == 1) return n < kNumberedBoards * 1 ? &AudioFilterDescriptors4[n] : nullptr;
  if (videoChannels == 2) return n < kNumberedBoards * 2 ? &AudioFilterDescriptors8[n] : nullptr;
  return n < kNumberedBoards * 4 ? &AudioFilterDescriptors16[n] : nullptr;
}

}  // namespace family1
