// Board family 4's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f4/audio/audio_descriptors.h"

namespace family4 {
namespace {

// Pair n serves entry n; there is no line-in pair.
constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kAudioFilterCount, kAudioFilterCount>();

constexpr auto kEmbeddedComponentIds = forms::MakeEmbeddedComponentIds<kEmbeddedAudioChannels>();

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * n],
                                                       &kEmbeddedComponentIds[n % kEmbeddedAudioChannels]);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);

}  // namespace family4
