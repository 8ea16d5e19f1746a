// Board family 3's audio filter descriptors, built with the audio descriptor makers.
#include "driver/families/f3/audio/audio_descriptors.h"

namespace family3 {
namespace {

// Pair n serves entry n; there is no line-in pair.
constexpr auto kAudioPins = forms::MakeAudioPinPairs<AudioFamily, kAudioFilterCount, kAudioFilterCount>();

constexpr GUID kComponentGuid = {0xE978A303, 0x36E8, 0x4CA3, {0xB4, 0x23, 0x23, 0xB4, 0x63, 0x68, 0x17, 0x65}};
// The component Version is the hardware audio channel + 1: 1 for the embedded audio of channel 0.
constinit const KSCOMPONENTID kEmbeddedComponentId = {kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid,
                                                      1, 21};

constexpr KSFILTER_DESCRIPTOR Embedded(ULONG n) {
  return forms::MakeAudioFilterDescriptor<AudioFamily>(&kAudioPins[kAudioPinCount * n], &kEmbeddedComponentId);
}

}  // namespace

constinit DescriptorSet<KSFILTER_DESCRIPTOR, kAudioFilterCount> AudioFilterDescriptors =
    MakeDescriptorSet<kAudioFilterCount>(Embedded);

}  // namespace family3
