// Board family 5's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f5/audio/audio_descriptors.h"

namespace family5 {
namespace {

// Pair n serves entry n; there is no line-in pair.
constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kAudioFilterCount, kAudioFilterCount>();

constexpr ULONG kInputsPerBoard = 4;

// One per input of a board.
constexpr auto kEmbeddedComponentIds = forms::MakeEmbeddedComponentIds<kInputsPerBoard>();

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * n],
                                                       &kEmbeddedComponentIds[n % kInputsPerBoard]);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);

}  // namespace family5
