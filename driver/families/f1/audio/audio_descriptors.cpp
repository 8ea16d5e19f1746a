// Board family 1's audio filter descriptors: its pin pairs, component IDs and the four descriptor sets, built with the
// audio descriptor makers.
#include "driver/families/f1/audio/audio_descriptors.h"

namespace family1 {
namespace {

// Pairs 0..15 serve embedded audio, 16..19 the line-in.
constexpr ULONG kLineInFirstPair = kNumberedBoards * kMaxVideoChannels;
constexpr ULONG kPinPairs = kLineInFirstPair + kLineInFilterCount;

constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kLineInFirstPair, kPinPairs>();

constexpr GUID kComponentGuid = {0xE978A303, 0x36E8, 0x4CA3, {0xB4, 0x23, 0x23, 0xB4, 0x63, 0x68, 0x17, 0x65}};
// The component Version is the hardware audio channel + 1.
constexpr KSCOMPONENTID MakeComponentId(ULONG version, ULONG revision) {
  return KSCOMPONENTID{kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, version, revision};
}
constexpr auto kEmbeddedComponentIds =
    MakeDescriptorSet<kMaxVideoChannels>([](ULONG a) { return MakeComponentId(a + 1, a + 21); });
constexpr KSCOMPONENTID kLineInComponentId = MakeComponentId(5, 24);

constexpr KSFILTER_DESCRIPTOR MakeFilterDescriptor(ULONG pair, const KSCOMPONENTID* componentId) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * pair], componentId);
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
