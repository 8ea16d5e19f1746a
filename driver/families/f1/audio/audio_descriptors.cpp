// Board family 1's audio filter descriptors: its pin pairs, component IDs and the four descriptor sets, built with the
// audio descriptor makers.
#include "driver/families/f1/audio/audio_descriptors.h"

namespace family1 {
namespace {

// Pairs 0..15 serve embedded audio, 16..19 the line-in.
constexpr ULONG kLineInFirstPair = kNumberedBoards * kMaxVideoChannels;
constexpr ULONG kPinPairs = kLineInFirstPair + kLineInFilterCount;

constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kLineInFirstPair, kPinPairs>();

constexpr auto kEmbeddedComponentIds = forms::MakeEmbeddedComponentIds<kMaxVideoChannels>();
constexpr KSCOMPONENTID kLineInComponentId = forms::MakeAudioComponentId(5, 24);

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
