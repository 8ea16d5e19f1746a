// Board family 2's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f2/audio/audio_descriptors.h"

namespace family2 {
namespace {

// Pair n serves "HDAudio" entry n; the line-in entries share four pairs after them, entry n taking pair
// 16 + n mod 4, so the pairs and their bridge-pin names are those of a four-board numbering.
constexpr ULONG kLineInFirstPair = kAudioFilterCount;
constexpr ULONG kLineInPairs = 4;
constexpr ULONG kPinPairs = kLineInFirstPair + kLineInPairs;

constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kLineInFirstPair, kPinPairs>();

// The embedded audio is hardware audio channel 0, the line-in channel 4.
constinit const KSCOMPONENTID kEmbeddedComponentId = forms::MakeAudioComponentId(1, 21);
constinit const KSCOMPONENTID kLineInComponentId = forms::MakeAudioComponentId(kLineInIndex + 1, 24);

constexpr KSFILTER_DESCRIPTOR MakeFilterDescriptor(ULONG pair, const KSCOMPONENTID* componentId) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * pair], componentId);
}

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) { return MakeFilterDescriptor(n, &kEmbeddedComponentId); }
constexpr KSFILTER_DESCRIPTOR LineIn(ULONG n) {
  return MakeFilterDescriptor(kLineInFirstPair + n % kLineInPairs, &kLineInComponentId);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);
constinit DescriptorSet<KSFILTER_DESCRIPTOR, kLineInFilterCount> LineInFilterDescriptors =
    MakeDescriptorSet<kLineInFilterCount>(LineIn);

}  // namespace family2
