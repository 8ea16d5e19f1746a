// Board family 3's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f3/audio/audio_descriptors.h"

namespace family3 {
namespace {

// Pair n serves entry n; there is no line-in pair.
constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kAudioFilterCount, kAudioFilterCount>();

// The embedded audio of channel 0.
constinit const KSCOMPONENTID kEmbeddedComponentId = forms::MakeAudioComponentId(1, 21);

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * n], &kEmbeddedComponentId);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);

}  // namespace family3
