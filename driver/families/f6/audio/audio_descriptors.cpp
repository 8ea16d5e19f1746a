// Board family 6's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f6/audio/audio_descriptors.h"

namespace family6 {
namespace {

// Pair n serves entry n, every pair an embedded-audio one: the pin names and flags of pairs 16 to 31 follow the same
// rules per pair index as those of pairs 0 to 15. There is no line-in pair.
constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kAudioFilterCount, kAudioFilterCount>();

constexpr ULONG kInputsPerBoard = 8;

// One per input of a board.
constexpr auto kEmbeddedComponentIds = forms::MakeEmbeddedComponentIds<kInputsPerBoard>();

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * n],
                                                       &kEmbeddedComponentIds[n % kInputsPerBoard]);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);

}  // namespace family6
